/* The program part of the stub fixtures: only its PE layout and resources matter to the tests. */
int main(void) { return 0; }

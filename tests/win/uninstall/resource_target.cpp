// A small program whose copies receive resources in the tests.
int main() { return 7; }

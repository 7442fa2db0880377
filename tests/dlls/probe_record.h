// What the probe DLL's exports received, as its probe_record export hands it to the tests.
#pragma once

struct ProbeRecord {
  int calls;
  int number;
  int text_was_null;
  char text[64];
  int bytes_was_null;
  unsigned char bytes[4];
  int second;
  int third;
};

// probe_record(1) for the stdcall export, probe_record(2) for the cdecl export.
using ProbeRecordFn = const ProbeRecord*(__cdecl*)(int convention);

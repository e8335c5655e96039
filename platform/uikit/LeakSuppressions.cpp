// Fontconfig and Pango keep their caches for the life of the process and link
// them through offsets LeakSanitizer cannot follow; their blocks are not leaks.
// A file of its own: the sanitizer's runtime asks every program for these, and
// a program that needs no text engine must not link it to answer.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\nleak:libpango-1.0.so\nleak:libharfbuzz.so\n";
}

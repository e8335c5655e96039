// Linked into the suites that run on a display: what GLib, GTK, WebKit and
// fontconfig keep for the life of the process (type systems, caches, the X
// connection, GTK's accessibility bus over D-Bus) is not a leak of ours. Only
// these libraries are named.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}

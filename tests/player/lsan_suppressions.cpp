// Leaks inside the system's font and display libraries that Qt's widgets pull in; the
// sanitizer build would otherwise fail every test that makes a widget.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\nleak:libX11\nleak:libxcb\nleak:libglib\nleak:libQt6DBus\n";
}

// A resource module for the window-layer tests: it carries its dialogs,
// a cursor and a version block as an exported resource source.
#include "winshim/dllmain.h"

extern "C" __attribute__((visibility("default"))) const char winshim_resource_source[] = R"(# probe resources
dialog 500 100 40 "Probe"
  edit 501 4 4 60 12
  defpushbutton 1 70 4 26 14 "OK"
cursor 600 "probe"
version
  fileversion 2.0.3.15
  productversion 2.0.0.0
  filetype dll
  translation 0409 04E4
  translation 0411 03A4
  value 040904E4 "CompanyName" "Quorvane"
  value 040904e4 "FileDescription" "Probe resources"
  value 041103A4 "CompanyName" "Quorvane KK"
)";

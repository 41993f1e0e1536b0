// libts770.so is made of the library's archives; a shared library target needs one object
// of its own. The linker is told to keep `g_transport`, through which the library core
// reaches this back-end.

#include "libusb_backend.h"

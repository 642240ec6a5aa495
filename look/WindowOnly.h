#pragma once

// Every header of look/, harp_ui/ and editor/ includes this one first. The sources of core/, the
// engines and the processor are compiled with KELD_WINDOWLESS defined (CMakeLists.txt), so a
// header of the window's that reaches one of them stops the build here, however its include is
// spelled; the compiler's "In file included from" lines name the header and the source.
#ifdef KELD_WINDOWLESS
#error "a header of the window's (look/, harp_ui/, editor/) reached a source of the processor or the engines"
#endif

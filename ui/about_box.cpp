#include "ui/about_box.h"

#include <QtGlobal>
#include <cstdio>

// libjpeg's header needs the standard I/O declarations first.
#include <jerror.h>
#include <jpeglib.h>

#ifndef KAVO_VERSION
#define KAVO_VERSION "?"
#endif

namespace {

// The library's own version text, from the message table of the library that is loaded.
std::string JpegVersion() {
    jpeg_error_mgr errors{};
    jpeg_std_error(&errors);
    std::string text;
#ifdef LIBJPEG_TURBO_VERSION
#define KAVO_TEXT(x) #x
#define KAVO_EXPANDED_TEXT(x) KAVO_TEXT(x)
    text = "libjpeg-turbo " KAVO_EXPANDED_TEXT(LIBJPEG_TURBO_VERSION) ", ";
#endif
    const char* version = errors.jpeg_message_table[JMSG_VERSION];
    text += "libjpeg ";
    text += version != nullptr ? version : "?";
    return text;
}

}  // namespace

std::string AboutText() {
    return std::string("KavoBitmap ") + KAVO_VERSION + "\nZkoušky komprese obrázků malými neuronovými sítěmi.\n\nQt " +
           qVersion() + "\n" + JpegVersion();
}

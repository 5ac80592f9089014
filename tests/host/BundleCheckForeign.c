#include <stdio.h>
#include <jpeglib.h>

/* Needs the shared libjpeg: a library the bundle check must refuse. */
struct jpeg_error_mgr* bundleCheckForeign (struct jpeg_error_mgr* errors)
{
    return jpeg_std_error (errors);
}

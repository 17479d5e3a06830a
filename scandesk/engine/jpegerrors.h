// libjpeg errors returned to the caller instead of ending the process: the
// error manager that jumps back, and a runner that turns the jump into false.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Makes err cinfo's error manager: errors jump to err.jump, messages are
// dropped. Called before jpeg_create_compress or jpeg_create_decompress.
void SetJpegErrorJump(j_common_ptr cinfo, JpegErrorJump &err);

// Runs body, which creates the struct, works on it and says whether it
// succeeded; a library error makes the call false. The struct is destroyed
// either way. Nothing with a destructor may live inside body, since an error
// jumps out of it.
template <typename Body>
bool RunJpeg(j_common_ptr cinfo, Body &&body)
{
    JpegErrorJump err;
    SetJpegErrorJump(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy(cinfo);
        return false;
    }
    const bool ok = body();
    jpeg_destroy(cinfo);
    return ok;
}

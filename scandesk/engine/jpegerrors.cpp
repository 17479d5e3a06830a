// The error manager of libjpeg calls that report failure by returning.
#include "jpegerrors.h"

namespace {

void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorJump *>(cinfo->err)->jump, 1);
}

void NoMessage(j_common_ptr)
{
}

} // namespace

void SetJpegErrorJump(j_common_ptr cinfo, JpegErrorJump &err)
{
    cinfo->err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.output_message = NoMessage;
}

#include "platform/text/write_failure.h"

#include <cerrno>

#include "platform/text/ui_text.h"

namespace kv::text {

std::string write_failure_reason(int error)
{
    const char* reason = nullptr;
    switch (error) {
    case ENOSPC:
    case EDQUOT: reason = "磁盘空间不足。"; break;
    case EROFS: reason = "文件夹是只读的。"; break;
    case EACCES:
    case EPERM: reason = "没有写入该文件夹的权限。"; break;
    case ENAMETOOLONG: reason = "文件名或路径太长。"; break;
    case EINVAL:
    case EILSEQ: reason = "文件名无效。"; break;
    case ENOENT:
    case ENOTDIR: reason = "文件夹不存在。"; break;
    case EISDIR: reason = "已有同名的文件夹。"; break;
    case ELOOP: reason = "路径中的符号链接构成循环。"; break;
    case EMFILE:
    case ENFILE: reason = "打开的文件太多。"; break;
    case EFBIG: reason = "文件太大。"; break;
    case EIO: reason = "写入磁盘时出错。"; break;
    default: break;
    }
    return reason == nullptr ? std::string() : ui_text(reason);
}

} // namespace kv::text

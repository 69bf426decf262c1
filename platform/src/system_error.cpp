/*
 * Turns errno values into short Chinese messages for users, and into the system's own message with
 * the number for logs.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <system_error>

namespace platform {

std::string SystemErrorText(int error) {
  // EACCES and EPERM share one text, as do EMFILE and ENFILE, and ENOMEM and ENOBUFS.
  switch (error) {
    case ECONNREFUSED: return "对方拒绝连接";
    case ECONNRESET: return "连接被对方重置";
    case ECONNABORTED: return "连接被中止";
    case EPIPE: return "连接已断开";
    case ETIMEDOUT: return "连接超时";
    case EHOSTUNREACH: return "无法到达对方主机";
    case EHOSTDOWN: return "对方主机未开机";
    case ENETUNREACH: return "网络不可达";
    case ENETDOWN: return "网络已断开";
    case EADDRNOTAVAIL: return "地址不可用";
    case EADDRINUSE: return "地址已被占用";
    case EACCES:
    case EPERM: return "没有权限";
    case ENOSPC: return "磁盘已满";
    case EDQUOT: return "超出磁盘配额";
    case EFBIG: return "文件超过系统允许的大小";
    case EROFS: return "磁盘只读";
    case EIO: return "磁盘读写出错";
    case EMFILE:
    case ENFILE: return "打开的文件过多";
    case ENOMEM:
    case ENOBUFS: return "系统内存不足";
    // Any other value is shown by its number, so no errno is left without text.
    default: return "系统错误 " + std::to_string(error);
  }
}

std::string SystemErrorLogText(int error) {
  // On Linux, error 2 gives "No such file or directory, errno 2".
  return std::system_category().message(error) + ", errno " + std::to_string(error);
}

}  // namespace platform

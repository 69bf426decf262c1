/*
 * Turns a middleware error code into the message text that callers show, with one fixed text for
 * every code of HalvostError.
 */
#include "error_text.h"

#include "middleware/Halvost.h"

namespace halvost {

std::string ErrorText(int code) {
  switch (code) {
    case kHalvostOk: return "成功";
    case kHalvostBadArgument: return "参数错误";
    case kHalvostNotConnected: return "连接未建立";
    case kHalvostConnectFailed: return "连接服务器失败";
    case kHalvostTransport: return "通讯中断";
    case kHalvostTimedOut: return "等待应答超时";
    case kHalvostReplyTooLong: return "应答超过缓冲区长度";
    case kHalvostRequestTooLong: return "请求超过允许长度";
    case kHalvostNotInitialised: return "中间件未初始化";
    case kHalvostPreempted: return "调用被中断";
    case kHalvostServerUnreachable: return "服务器无法连接";
    case kHalvostProxyFailed: return "代理服务器连接失败";
    case kHalvostProxyRefusedUser: return "代理服务器拒绝了用户验证";
    case kHalvostProxyRefusedServer: return "代理服务器无法连接服务器";
    case kHalvostInUse: return "中间件已由另一使用者初始化";
    // Any other number, such as 7 or a host's own code, gives the unknown-error text with the
    // number appended, ending in "(7)".
    default: return "未知错误(" + std::to_string(code) + ")";
  }
}

}  // namespace halvost

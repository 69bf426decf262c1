/*
 * Runs the secure login. Login and ReLogin record the host's arguments in state_, Prepare writes
 * the policy's supplier, kind and app id into the request, and the kind then picks the path. Kind
 * 1 (password) sends one 5001 round, of type 2 for a log-in and type 9 for a relogin. Kind 2
 * (certificate) runs RunHandshake: a type-1 round, certificate upload or download, a check of the
 * server's proof, a client signature through the plug-in, and a final type-2 round. Each step
 * returns kLoggedIn to go on or a result that the caller passes straight back, and a kFailed
 * result closes the connection. While a kind-2 round is in the middleware, its reply hook reaches
 * this engine through hookEngine, which HookScope sets only for that call.
 */
#include "login_engine.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/gbk.h"
#include "platform/separated_fields.h"
#include "policy_list.h"

namespace gatelin {
namespace {

// Buffer sizes of the plug-in's outputs.
constexpr int kCertificateDetailSize = 128;
constexpr int kEchoKeySize = 64;
constexpr int kSignatureSize = 1024;
constexpr int kEnvelopeSize = 1024;
constexpr int kUploadCertificateSize = 2048;
// The longest server certificate a download may assemble.
constexpr std::size_t kDownloadCertificateLimit = 2047;
constexpr std::size_t kUploadChunk = 128;
// The first part of answer field 35 when the server holds no certificate.
constexpr std::string_view kNoServerCertificate = "-1000";

constexpr int kLoggedIn = GTN_LOGGED_IN;
constexpr int kRefused = GTN_REFUSED;
constexpr int kCommunicationError = GTN_COMMUNICATION_ERROR;
constexpr int kFailed = GTN_FAILED;

// Failure messages for the host; Fail follows each with ":" and the plug-in's error text.
constexpr std::string_view kUnknownKind = "未知类型的安全登录方式";
constexpr std::string_view kSupplierCallFailed = "调用认证厂商功能失败";

// The engine whose log-in is in progress, for the middleware's reply hook.
LoginEngine* hookEngine = nullptr;

// The middleware takes a plain function pointer, so the engine is found through hookEngine; with
// no engine, a null pointer or no room it returns 0, as OnReply does when it gives no session
// text.
int ReplyHook(int connection, const char* request, const char* reply, char* out, int outSize) {
  if (!hookEngine || !request || !reply || !out || outSize <= 0) return 0;
  return hookEngine->OnReply(connection, request, reply, out, outSize);
}

// hookEngine points at the engine only while the guard lives, and is reset to null even when the
// call returns early.
class HookScope {
 public:
  explicit HookScope(LoginEngine* engine) { hookEngine = engine; }
  ~HookScope() { hookEngine = nullptr; }
};

// The leading decimal number of a text, as the server writes it; 0 when
// there is none.
int LeadingNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars accepts a leading "-" but not "+", so a "+" is dropped first; "-1,x" gives -1, and
  // "abc" leaves 0 because a failed parse leaves value untouched.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A plug-in's output of `length` bytes in a buffer of `size`, read up to its
// terminator; nullopt when the length claims more than the buffer.
std::optional<std::string> PluginOutput(const char* buffer, int length, int size) {
  // strnlen stops at the first NUL within the claimed length, so a length of 10 over "ab" and a
  // NUL yields "ab"; a negative length or one over the buffer size is refused.
  if (length < 0 || length > size) return std::nullopt;
  return std::string(buffer, ::strnlen(buffer, static_cast<std::size_t>(length)));
}

// The requests that the host hands in, the answers and the lists inside their
// fields may leave their last field open, ended by the text's end.

// Field n as it stands (0x01 not turned back); empty when the text has no
// field n.
std::string_view RawField(std::string_view text, int n, char separator = platform::kFieldSeparator) {
  return platform::FindField(text, n, separator, platform::LastField::kOpen).value_or(std::string_view());
}

// Field n of an answer with each 0x01 read as "|"; empty when it is missing.
std::string ReplyValue(std::string_view reply, int n) {
  return platform::FieldValue(reply, n, platform::kFieldSeparator, platform::LastField::kOpen);
}

// Field n := `value`, each "|" of it written as 0x01; a text with fewer
// fields grows to n.
void SetValueField(std::string& text, int n, std::string_view value) {
  std::string written(value);
  platform::EscapeSeparators(written);
  platform::SetField(text, n, written);
}

// A text that the engine joins with others into one request field must not
// hold their separators (a "|" travels as 0x01 and splits nothing).
bool IsFieldText(std::string_view text, std::string_view separators) {
  // An empty text is refused as well: with "#" as separator, "a#b" and "" fail while "ab" passes.
  return !text.empty() && text.find_first_of(separators) == std::string_view::npos;
}

}  // namespace

void CopyToBuffer(std::string_view text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // Leaves one byte for the terminator and, through GbkFitLength, stops on a character boundary,
  // so a two-byte character that would straddle the limit is left out whole.
  const std::size_t length = platform::GbkFitLength(text, static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// The plug-in's error buffer has kPluginErrorSize zeroed bytes; that size is what each plug-in
// call is told.
LoginEngine::LoginEngine() : pluginError_(kPluginErrorSize, '\0') {}

LoginEngine::~LoginEngine() = default;

int LoginEngine::InitInstance(GtnLogFunction log, std::string engineFolder) {
  log_.Configure(log, engineFolder);
  log_.Write(std::string("[GTN]version:") + kGatelinVersion);
  log_.Write("[GTN]InitInstance...");
  // The folder is moved away only after Configure has been handed it.
  suppliers_.Load(std::move(engineFolder));
  return 1;
}

int LoginEngine::ExitInstance() {
  suppliers_.Unload();
  return log_.Write("[GTN]ExitInstance...");
}

void LoginEngine::PolicyList(unsigned char* list) const { WritePolicyList(suppliers_, list); }

int LoginEngine::ChangePassword(int policy, const char* oldSecret, const char* newSecret, char* error, int errorSize) {
  Failure failure;
  // The supplier manager fills failure; its message is written to the host's error buffer even
  // when empty, so that buffer always ends terminated.
  const int result = suppliers_.ChangeSupplierPassword(policy, oldSecret, newSecret, failure);
  CopyToBuffer(failure.message, error, errorSize);
  return result;
}

// ---------------------------------------------------------------------------
// Log-in and relogin

void LoginEngine::BeginCall(const char* request, char* reply, int replySize) {
  // The request is copied into request_, which the steps rewrite field by field; the reply buffer
  // stays the host's and is written in place.
  request_ = request ? request : "";
  reply_ = reply;
  replySize_ = replySize;
  // Clears the plug-in error text so a failure does not carry text from an earlier call.
  PluginError();
}

int LoginEngine::Login(int connection, const HostParams& host, const char* request, const char* secret, int policy,
                       char* reply, int replySize) {
  if (!reply || replySize <= 0) return kFailed;
  // A new log-in forgets all of the last one, including the handshake that a relogin would reuse.
  state_ = LoginState{};
  handshake_ = Handshake{};
  state_.made = true;
  state_.connection = connection;
  state_.host = host;
  state_.secret = secret ? secret : "";
  state_.policy = policy;
  BeginCall(request, reply, replySize);
  // Kept so a relogin can tell whether the same account logs in again.
  state_.field7 = std::string(RawField(request_, 7));
  Prepare();
  const int result = RunLogin();
  // Only kFailed closes here: a refusal has already closed in RefusedByServer, and a communication
  // error is not closed here.
  if (result == kFailed) middleware_.Close(state_.connection);
  return result;
}

int LoginEngine::RunLogin() {
  if (state_.kind == 1) {
    const int result = Round(2);
    // Answer field 40 is kept and sent back in field 23 on a relogin.
    if (result == kLoggedIn) state_.lastField40 = ReplyField(40);
    return result;
  }
  if (state_.kind == 2) {
    // MakeCurrent selects the policy's plug-in; a Failure it reports is passed to Fail unchanged.
    if (auto failure = suppliers_.MakeCurrent(state_.policy, state_.secret)) return Fail(*failure);
    return RunHandshake();
  }
  return Fail(kUnknownKind);
}

int LoginEngine::ReLogin(HalvostParam a, const char* request, char* reply, int replySize, HalvostParam e,
                         HalvostParam f) {
  if (!reply || replySize <= 0) return kFailed;
  BeginCall(request, reply, replySize);
  // Without an earlier log-in there is no connection of ours to close.
  if (!state_.made) return Fail(kUnknownKind);
  // Only the a, e and f host parameters change; the rest stay those of the log-in.
  state_.host.a = a;
  state_.host.e = e;
  state_.host.f = f;
  const std::string field7(RawField(request_, 7));
  Prepare();
  const int result = RunReLogin(field7);
  if (result == kFailed) middleware_.Close(state_.connection);
  return result;
}

int LoginEngine::RunReLogin(const std::string& field7) {
  if (state_.kind == 1) {
    SetField(23, state_.lastField40);
    return Round(9);
  }
  if (state_.kind != 2) return Fail(kUnknownKind);
  // The plug-in may have been unloaded since the log-in.
  if (auto failure = suppliers_.MakeCurrent(state_.policy, state_.secret)) return Fail(*failure);
  // The same account logs in again with what the last handshake agreed.
  if (field7 != state_.field7) return RunHandshake();
  // The short relogin resends the signature text kept by Sign and the certificate field of the
  // last handshake in one type-9 round.
  SetField(19, handshake_.reloginText);
  // In envelope mode 2, field 8 travelled only inside the envelope, so it is emptied here as it
  // was in the log-in.
  if (handshake_.envelopeMode == 2) SetField(8, "");
  SetField(23, handshake_.certificateField);
  const int result = Round(9);
  if (result == kLoggedIn) state_.lastField32 = ReplyField(32);
  return result;
}

void LoginEngine::Prepare() {
  const int policy = state_.policy;
  SetField(12, "3");
  SetField(16, std::to_string(suppliers_.SupplierIdOf(policy)));
  // Any kind other than 1 or 2 ends in the unknown-kind failure in RunLogin or RunReLogin.
  state_.kind = suppliers_.PolicyKind(policy);
  SetField(20, std::to_string(state_.kind));
  SetField(22, suppliers_.AppIdOfPolicy(policy).value_or(""));
  // The password travels in field 19; Round's logging passes kind == 1 to MaskedForLog for these
  // requests.
  if (state_.kind == 1) SetField(19, state_.secret);
}

// ---------------------------------------------------------------------------
// Rounds and exchanges

int LoginEngine::Round(int type) {
  // Field 15 carries the round type: 1 is the first certificate round, 2 the log-in and 9 the
  // relogin.
  SetField(15, std::to_string(type));
  // Zeroed so ReplyText, which reads to the first NUL, sees nothing of an earlier answer.
  std::memset(reply_, 0, static_cast<std::size_t>(replySize_));
  const std::string name = "[GTN][5001-" + std::to_string(type) + "]";
  log_.WriteExchange(name + "请求", state_.connection, MaskedForLog(request_, state_.kind == 1));
  if (const int code = CallMiddleware(type); code != kHalvostOk) return CommunicationError(name + "通讯错误", code);
  log_.WriteExchange(name + "应答", state_.connection, ReplyText());
  // Answer field 4 "Y" means accepted; anything else is a refusal, which closes the connection.
  return ReplyField(4) == "Y" ? kLoggedIn : RefusedByServer();
}

int LoginEngine::CallMiddleware(int type) {
  // Declared first so hookEngine is set before, and cleared after, whichever call runs.
  const HookScope scope(this);
  // Certificate log-ins take the hooked calls on type 2 and 9 rounds so OnReply can open the
  // envelope; type-1 rounds and password rounds take the plain call.
  if (state_.kind == 2 && type == 2) {
    return middleware_.HookCall(state_.connection, state_.host, request_, reply_, replySize_, ReplyHook);
  }
  if (state_.kind == 2 && type == 9) {
    return middleware_.LoginHookCall(state_.connection, state_.host, request_, reply_, replySize_, ReplyHook);
  }
  return middleware_.LoginCall(state_.connection, state_.host, request_, reply_, replySize_);
}

// Like Round but for the separate 5492 and 5493 texts; kLoggedIn here means only that the
// transport worked, and callers check answer field 4 themselves.
int LoginEngine::Exchange(int function, const std::string& text, std::string_view name) {
  std::memset(reply_, 0, static_cast<std::size_t>(replySize_));
  const std::string title(name);
  log_.WriteExchange(title + "请求", state_.connection, MaskedForLog(text, state_.kind == 1));
  if (const int code = middleware_.Call(state_.connection, function, text, reply_, replySize_); code != kHalvostOk) {
    return CommunicationError(title + "通讯错误", code);
  }
  log_.WriteExchange(title + "应答", state_.connection, ReplyText());
  return kLoggedIn;
}

int LoginEngine::RefusedByServer() {
  middleware_.Close(state_.connection);
  return kRefused;
}

// ---------------------------------------------------------------------------
// The certificate handshake

int LoginEngine::RunHandshake() {
  handshake_ = Handshake{};
  if (const int result = RoundOne(); result != kLoggedIn) return result;
  // Envelope mode 0 sends no client certificate: the server is checked, fields 19, 20 and 23 get
  // fixed values, and one type-2 round ends the log-in.
  if (handshake_.envelopeMode == 0) {
    if (const int result = CheckServerSignature(); result != kLoggedIn) return result;
    SetField(19, "0");
    SetField(20, "0");
    SetField(23, "-1");
    return Round(2);
  }
  // Each step stops the chain at its first failure; Sign runs last because it writes fields 19 and
  // 20 for the final round.
  for (auto step : {&LoginEngine::CheckClientCertificate, &LoginEngine::CheckServerCertificate,
                    &LoginEngine::CheckServerSignature, &LoginEngine::Sign}) {
    if (const int result = (this->*step)(); result != kLoggedIn) return result;
  }
  // Kept so a short relogin can send the same field 23.
  handshake_.certificateField = CertificateField();
  SetField(23, handshake_.certificateField);
  if (const int result = Round(2); result != kLoggedIn) return result;
  state_.lastField32 = ReplyField(32);
  state_.lastField40 = ReplyField(40);
  // In mode 2, OnReply stored the head of the opened envelope in serverEcho during the round;
  // unless it equals the R that Sign sealed, the log-in fails although the server said Y.
  if (handshake_.envelopeMode == 2 && handshake_.serverEcho != handshake_.challenge) return Fail("验证码不匹配");
  return kLoggedIn;
}

int LoginEngine::RoundOne() {
  // Field 8 is held back from round 1 and put back after it, except in envelope mode 2, where Sign
  // seals it in the envelope.
  handshake_.savedField8 = std::string(RawField(request_, 8));
  SetField(8, "");
  const auto random = RandomBytes();
  if (!random) return Fail(kSupplierCallFailed);
  handshake_.random = *random;
  // The server's answer to these random bytes is checked later in CheckServerSignature or
  // CheckRandomEcho.
  SetField(17, Base64(random->data(), random->size()));

  char detail[kCertificateDetailSize] = {};
  if (!Plugin().getCustCertDetail(detail, kCertificateDetailSize, GTN_DETAIL_CERTIFICATE, PluginError(),
                                  kPluginErrorSize)) {
    return Fail(kSupplierCallFailed);
  }
  // Read to the first NUL within 127 bytes, so a detail that fills the buffer without a terminator
  // stays bounded.
  handshake_.certificateDetail = std::string(detail, ::strnlen(detail, sizeof detail - 1));
  // The detail is later joined with "," into the certificate field, so a comma in it is refused.
  if (!IsFieldText(handshake_.certificateDetail, ",")) return Fail(kSupplierCallFailed);
  SetField(18, handshake_.certificateDetail);
  // The request with fields 17 and 18 must fit the middleware's limit of kHalvostMaxRequestLength
  // bytes.
  if (!FitsMiddleware(request_)) return Fail(kSupplierCallFailed);

  const int result = Round(1);
  // Emptied whatever the round's result, so they are not sent in later rounds.
  SetField(17, "");
  SetField(18, "");
  if (result != kLoggedIn) return result;
  handshake_.field32 = ReplyField(32);
  handshake_.field33 = ReplyField(33);
  handshake_.field34 = ReplyField(34);
  handshake_.field35 = ReplyField(35);
  handshake_.field36 = ReplyField(36);
  handshake_.field40 = ReplyField(40);
  // Mode 0 skips the client certificate, 2 adds the envelope, and any other number takes the
  // certificate steps without one.
  handshake_.envelopeMode = LeadingNumber(ReplyField(41));
  if (handshake_.envelopeMode != 2) SetField(8, handshake_.savedField8);
  return kLoggedIn;
}

int LoginEngine::CheckClientCertificate() {
  // Field 36 holds the server's serial for the client certificate: -1 ends the log-in, 0 means it
  // is uploaded, and any other number is kept for the certificate field.
  const int serial = LeadingNumber(handshake_.field36);
  if (serial == -1) return Fail("服务器端无该客户证书或已失效");
  if (serial != 0) {
    handshake_.clientSerial = handshake_.field36;
    return kLoggedIn;
  }
  return UploadCertificate();
}

int LoginEngine::CheckServerCertificate() {
  // Field 35 is "id,flag": an id of "-1000" means the server holds no certificate, so nothing is
  // checked; otherwise a flag of "1" allows downloading one the plug-in rejects, as in "123,1".
  const std::string id(RawField(handshake_.field35, 1, ','));
  if (id == kNoServerCertificate) return kLoggedIn;
  if (Plugin().checkServiceCertValid(id.c_str(), PluginError(), kPluginErrorSize) > 0) return kLoggedIn;
  if (RawField(handshake_.field35, 2, ',') != "1") return Fail("客户端无服务器证书或已失效");
  // Clears the failed check's error text so a later failure does not report it.
  PluginError();  // the missing certificate is mended by the download
  return DownloadCertificate();
}

int LoginEngine::CheckServerSignature() {
  // Without a server certificate, the server proves itself by enciphering our random bytes instead
  // of signing them.
  if (RawField(handshake_.field35, 1, ',') == kNoServerCertificate) return CheckRandomEcho();
  const std::string& signature = handshake_.field32;
  const int verified = Plugin().verifySignData(reinterpret_cast<const char*>(handshake_.random.data()),
                                               static_cast<int>(handshake_.random.size()), signature.c_str(),
                                               static_cast<int>(signature.size()), LeadingNumber(handshake_.field33),
                                               PluginError(), kPluginErrorSize);
  // Only the low byte of the plug-in's result is taken as its yes or no.
  return (verified & 0xFF) ? kLoggedIn : Fail("服务端签名不正确");
}

// The server proves itself by returning our random bytes enciphered under
// the key text that the plug-in shares with it.
int LoginEngine::CheckRandomEcho() {
  char key[kEchoKeySize] = {};
  if (!Plugin().getCustCertDetail(key, kEchoKeySize, GTN_DETAIL_ECHO_KEY, PluginError(), kPluginErrorSize)) {
    return Fail(kSupplierCallFailed);
  }
  const std::string keyText(key, ::strnlen(key, sizeof key - 1));
  const auto cipherText = FromBase64(handshake_.field32);
  const auto plain =
      cipherText && cipherText->size() == handshake_.random.size() ? Decipher(*cipherText, keyText) : std::nullopt;
  const bool echoed = plain && std::equal(handshake_.random.begin(), handshake_.random.end(), plain->begin());
  return echoed ? kLoggedIn : Fail("(BNM)验证服务端签名不正确");
}

int LoginEngine::Sign() {
  const std::string& challenge = handshake_.field34;
  char signatureBuffer[kSignatureSize] = {};
  // The plug-in is told the buffer size here and writes back the signature's length, which
  // PluginOutput checks.
  int signatureLength = kSignatureSize;
  std::int32_t signatureNumber = 0;
  const bool signedIt = Plugin().signData(challenge.c_str(), static_cast<int>(challenge.size()), signatureBuffer,
                                          &signatureLength, &signatureNumber, PluginError(), kPluginErrorSize);
  const auto signature = PluginOutput(signatureBuffer, signatureLength, kSignatureSize);
  // The signature is joined with "#" into field 19, so one holding "#" is refused.
  if (!signedIt || !signature || !IsFieldText(*signature, "#")) return Fail("签名失败");

  const std::string kind = std::to_string(state_.kind);
  std::string envelope;
  std::string challengeLength;
  if (handshake_.envelopeMode == 2) {
    const auto number = RandomNumber();
    if (!number) return Fail("组成数字信封失败");
    // R goes into the envelope ahead of field 8 so OnReply can split the server's echo by R's
    // length: R 4711 with field 8 "abc" seals "4711abc".
    handshake_.challenge = std::to_string(*number);
    challengeLength = std::to_string(handshake_.challenge.size());
    const std::string sealed = handshake_.challenge + handshake_.savedField8;
    char envelopeBuffer[kEnvelopeSize] = {};
    int envelopeLength = kEnvelopeSize;
    const bool made = Plugin().envelope(GTN_ENVELOPE_MAKE, sealed.c_str(), static_cast<int>(sealed.size()),
                                        envelopeBuffer, &envelopeLength, PluginError(), kPluginErrorSize);
    const auto output = PluginOutput(envelopeBuffer, envelopeLength, kEnvelopeSize);
    if (!made || !output || !IsFieldText(*output, "#")) return Fail("组成数字信封失败");
    envelope = *output;
    // The relogin text is field 19 without the envelope: "sig#2#4#" for a four-digit R, or
    // "sig#2##" with no envelope.
    handshake_.reloginText = *signature + "#" + kind + "#" + challengeLength + "#";
  } else {
    handshake_.reloginText = *signature + "#" + kind + "##";
  }
  // Field 19 becomes signature#envelope#kind#length, keeping empty parts, as in "sig#env#2#4", or
  // "sig##2#" without an envelope.
  std::string field19 = *signature + "#";
  platform::SetField(field19, 2, envelope, '#');
  platform::SetField(field19, 3, kind, '#');
  platform::SetField(field19, 4, challengeLength, '#');
  SetField(19, field19);
  // Field 20 now carries the plug-in's signature number in place of the kind.
  SetField(20, std::to_string(signatureNumber));
  if (!FitsMiddleware(request_)) return Fail("签名失败");
  return kLoggedIn;
}

std::string LoginEngine::CertificateField() const {
  // Field 40 splits at its first "#": "ab#cd" with serial 7 gives "ab,7,,#cd", and with no serial
  // "ab,,detail,#cd".
  const std::string& field40 = handshake_.field40;
  const std::size_t hash = field40.find('#');
  const std::string first = field40.substr(0, hash);
  const std::string rest = hash == std::string::npos ? std::string() : field40.substr(hash);
  if (!handshake_.clientSerial.empty()) return first + "," + handshake_.clientSerial + ",," + rest;
  return first + ",," + handshake_.certificateDetail + "," + rest;
}

// ---------------------------------------------------------------------------
// Certificates

std::string LoginEngine::CertificateRequest(std::string_view function) const {
  std::string text;
  // Fields 1 to 8 are copied, then fields 16 (supplier id) and 22 (app id) become 9 and 10, and
  // field 4 is replaced by the function number.
  for (int n = 1; n <= 8; ++n) platform::SetField(text, n, RawField(request_, n));
  platform::SetField(text, 9, RawField(request_, 16));
  platform::SetField(text, 10, RawField(request_, 22));
  platform::SetField(text, 4, function);
  return text;
}

int LoginEngine::UploadCertificate() {
  constexpr std::string_view kUploadFailed = "上传证书失败";
  char buffer[kUploadCertificateSize] = {};
  int length = kUploadCertificateSize;
  const bool given = Plugin().upTransCertificate(buffer, &length, PluginError(), kPluginErrorSize);
  const auto certificate = PluginOutput(buffer, length, kUploadCertificateSize);
  if (!given || !certificate || certificate->empty()) return Fail(kUploadFailed);

  // Rounded-up count of 128-byte pieces: 300 bytes give 3 pieces of 128, 128 and 44.
  const std::size_t chunks = (certificate->size() + kUploadChunk - 1) / kUploadChunk;
  std::string upload = CertificateRequest("5492");
  platform::SetField(upload, 11, std::to_string(chunks));
  for (std::size_t i = 0; i < chunks; ++i) {
    platform::SetField(upload, 12, std::to_string(i + 1));
    // Pieces are numbered from 1 in field 12 under the total in field 11; a "|" in a piece travels
    // as 0x01.
    SetValueField(upload, 13, certificate->substr(i * kUploadChunk, kUploadChunk));
    if (!FitsMiddleware(upload)) return Fail(kUploadFailed);
    if (const int result = Exchange(5492, upload, "[GTN][5492]"); result != kLoggedIn) return result;
    // A piece the server does not answer with "Y" fails the whole upload.
    if (ReplyField(4) != "Y") return Fail(kUploadFailed);
  }
  return kLoggedIn;
}

int LoginEngine::DownloadCertificate() {
  constexpr std::string_view kDownloadFailed = "下载证书失败";
  std::string download = CertificateRequest("5493");
  if (!FitsMiddleware(download)) return Fail(kDownloadFailed);
  if (const int result = Exchange(5493, download, "[GTN][5493]"); result != kLoggedIn) return result;
  // A refused download request closes the connection like a refused round.
  if (ReplyField(4) != "Y") return RefusedByServer();

  // Each packet brings at least one character, so a count beyond the
  // longest certificate is not believed.
  const int packets = LeadingNumber(ReplyField(5));
  if (packets < 1 || static_cast<std::size_t>(packets) > kDownloadCertificateLimit) return Fail(kDownloadFailed);
  // Later requests carry "0" in field 4, and each one fetches the next packet.
  platform::SetField(download, 4, "0");
  std::string certificate;
  for (int i = 0; i < packets; ++i) {
    if (const int result = Exchange(0, download, "[GTN][5493]"); result != kLoggedIn) return result;
    const std::string part = ReplyField(4);
    // An empty packet, or one that would push the total past 2047 bytes, fails the download: with
    // 2000 bytes held, a 100-byte packet is refused.
    if (part.empty() || certificate.size() + part.size() > kDownloadCertificateLimit) return Fail(kDownloadFailed);
    certificate += part;
  }
  if (!Plugin().downLoadCertificate(certificate.c_str(), static_cast<int>(certificate.size()), PluginError(),
                                    kPluginErrorSize)) {
    return Fail(kDownloadFailed);
  }
  return kLoggedIn;
}

// ---------------------------------------------------------------------------
// The reply hook

int LoginEngine::OnReply(int connection, const char* request, const char* reply, char* out, int outSize) {
  // Emptied first so each 0 return leaves an empty, terminated output.
  out[0] = '\0';
  // Acts only on an accepted 5001 answer on the connection being logged in, in envelope mode 2
  // with a plug-in loaded; other replies pass with 0.
  if (RawField(request, 4) != "5001" || handshake_.envelopeMode != 2 || connection != state_.connection ||
      ReplyValue(reply, 4) != "Y" || !suppliers_.Current()) {
    return 0;
  }
  const std::string sealed = ReplyValue(reply, 32);
  char buffer[kEnvelopeSize] = {};
  int length = kEnvelopeSize;
  const bool opened = Plugin().envelope(GTN_ENVELOPE_OPEN, sealed.c_str(), static_cast<int>(sealed.size()), buffer,
                                        &length, PluginError(), kPluginErrorSize);
  const auto text = PluginOutput(buffer, length, kEnvelopeSize);
  if (!opened || !text) {
    log_.Write("[GTN]拆解数字信封失败:" + PluginErrorText());
    return 0;
  }
  // The opened text is R followed by the session text; R's length splits them, cut to the text's
  // length if shorter.
  const std::size_t echoLength = std::min(handshake_.challenge.size(), text->size());
  const std::string_view type = RawField(request, 15);
  // A type-2 round hands the middleware the session text after R, a type-9 relogin the whole
  // opened text, and any other type nothing.
  const std::string output = type == "2" ? text->substr(echoLength) : type == "9" ? *text : std::string();
  // The middleware's buffer bounds the session text: one that does not fit
  // is refused whole, and the log-in does not pass its echo check.
  if (output.size() >= static_cast<std::size_t>(outSize)) {
    log_.Write("[GTN]拆解数字信封失败:");
    return 0;
  }
  // Stored only when the output fits, for RunHandshake's comparison with R.
  handshake_.serverEcho = text->substr(0, echoLength);
  std::memcpy(out, output.data(), output.size());
  out[output.size()] = '\0';
  return static_cast<int>(output.size());
}

// ---------------------------------------------------------------------------
// Helpers

int LoginEngine::Fail(std::string_view message) { return Fail(Failure{std::string(message), PluginErrorText()}); }

int LoginEngine::Fail(const Failure& failure) {
  // The host sees "message:plugin text", and the log the same text with a "[GTN]" prefix.
  const std::string text = failure.message + ":" + failure.pluginText;
  WriteReply(text);
  log_.Write("[GTN]" + text);
  return kFailed;
}

int LoginEngine::CommunicationError(std::string_view title, int code) {
  // The middleware writes its own text for the code into the reply buffer, which is then logged.
  middleware_.ErrorText(code, reply_, replySize_);
  log_.WriteExchange(title, state_.connection, ReplyText());
  return kCommunicationError;
}

void LoginEngine::WriteReply(std::string_view text) { CopyToBuffer(text, reply_, replySize_); }

std::string LoginEngine::ReplyText() const {
  // Bounded by the buffer's size, so a reply with no NUL is still read within the buffer.
  return std::string(reply_, ::strnlen(reply_, static_cast<std::size_t>(replySize_)));
}

std::string LoginEngine::ReplyField(int n) const { return ReplyValue(ReplyText(), n); }

void LoginEngine::SetField(int n, std::string_view value) { SetValueField(request_, n, value); }

bool LoginEngine::FitsMiddleware(const std::string& text) const {
  return text.size() <= static_cast<std::size_t>(kHalvostMaxRequestLength);
}

char* LoginEngine::PluginError() {
  // Each plug-in call gets the buffer zeroed, so PluginErrorText never shows an earlier call's
  // text.
  std::fill(pluginError_.begin(), pluginError_.end(), '\0');
  return pluginError_.data();
}

std::string LoginEngine::PluginErrorText() const {
  // The last byte is never read, so the text stays bounded even when the plug-in fills the buffer.
  return std::string(pluginError_.data(), ::strnlen(pluginError_.data(), pluginError_.size() - 1));
}

}  // namespace gatelin

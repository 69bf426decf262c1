/*
 * Scripts the back end's half of the login on the test server: the constructor registers one
 * handler per function number, and each handler reads request fields, changes state under mutex_
 * and builds its reply with Answer. Round one issues a numbered challenge and proves the server by
 * signing the client's random or by enciphering it with the echo key. Round two and re-login
 * verify the client's signature of that challenge, and in envelope mode 2 round two opens the
 * envelope to recover R and the password. Upload gathers certificate text, and download announces
 * a packet count, then serves slices.
 */
#include "securelogin/testing/fake_back_end.h"

#include <fstream>
#include <iterator>

#include "cipher/Cryptane.h"
#include "platform/separated_fields.h"

namespace gatelin_test {
namespace {

// Field n of a request, each 0x01 read as "|", as a back end reads it.
std::string ValueField(std::string_view request, int n) {
  return platform::FieldValue(request, n, platform::kFieldSeparator, platform::LastField::kOpen);
}

// Part n of a "#"-separated list, as it stands.
std::string Part(std::string_view list, int n) {
  // A part past the end of the list gives an empty string.
  return std::string(platform::FindField(list, n, '#', platform::LastField::kOpen).value_or(std::string_view()));
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, because the stream reads nothing.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string EncipherForEcho(const std::string& bytes, const std::string& key) {
  unsigned char out[16] = {};
  int length = 0;
  // The cipher writes into a 16-byte buffer and reports in length how many bytes it used; only
  // those bytes are base64-encoded.
  xEncryptData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), out, &length,
               key.c_str());
  return gtn_test::Base64Encode(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(length)));
}

}  // namespace

std::string Answer(bool accepted, const std::vector<std::pair<int, std::string>>& fields) {
  // There are 41 slots for fields 1 to 41, so field n goes to slot n - 1; for example {7, text}
  // fills slot 6. Field 1 is always "A".
  std::vector<std::string> values(41);
  values[0] = "A";
  values[3] = accepted ? "Y" : "N";
  for (const auto& [n, value] : fields) values[static_cast<std::size_t>(n) - 1] = value;
  std::string text;
  for (const auto& value : values) platform::AppendField(text, value);
  return text;
}

FakeBackEnd::FakeBackEnd(halvost::TestServer& server, const std::string& dataFolder, BackEndOptions options)
    : options_(std::move(options)),
      serverKey_(gtn_test::ReadPrivateKey(dataFolder + "/server.key", "")),
      serverCertificate_(gtn_test::ReadCertificate(dataFolder + "/server.crt")),
      echoKey_(ReadText(dataFolder + "/echo.key")) {
  // With serial "0" the back end starts without a client certificate, so signatures fail until one
  // is uploaded.
  if (options_.clientSerial != "0") clientCertificate_ = gtn_test::ReadCertificate(dataFolder + "/client.crt");
  server.Answer(5001, [this](const halvost::ReceivedFrame& request) { return OnLogin(request); });
  server.Answer(5492, [this](const halvost::ReceivedFrame& request) { return OnUpload(request); });
  server.Answer(5493, [this](const halvost::ReceivedFrame& request) { return OnDownload(request); });
  // Function 0 frames reach OnContinuation, which relies on the downloadNext_ that OnDownload
  // resets.
  server.Answer(0, [this](const halvost::ReceivedFrame& request) { return OnContinuation(request); });
}

std::string FakeBackEnd::EnvelopedPassword() const {
  std::lock_guard lock(mutex_);
  return envelopedPassword_;
}

bool FakeBackEnd::HasClientCertificate() const {
  std::lock_guard lock(mutex_);
  return clientCertificate_ != nullptr;
}

std::string FakeBackEnd::UploadedCertificate() const {
  std::lock_guard lock(mutex_);
  return uploaded_;
}

std::string FakeBackEnd::OnLogin(const halvost::ReceivedFrame& request) {
  const std::string type = ValueField(request.text, 15);
  // Kind 1 is the password log-in: type 2 compares field 19 with kind1Secret and hands out
  // kind1Token in field 40, and type 9 accepts only that token back in field 23.
  if (options_.kind == 1) {
    if (type == "2") {
      const bool known = ValueField(request.text, 19) == options_.kind1Secret;
      return Answer(known, {{7, known ? "" : "密码错误"}, {40, options_.kind1Token}});
    }
    return Answer(type == "9" && ValueField(request.text, 23) == options_.kind1Token);
  }
  if (type == "1") return RoundOne(request.text);
  if (type == "2") return RoundTwo(request.text);
  if (type == "9") return ReLogin(request.text);
  return Answer(false);
}

std::string FakeBackEnd::RoundOne(const std::string& request) {
  const auto random = gtn_test::Base64Decode(ValueField(request, 17));
  // The random must decode to exactly 8 bytes; anything else is refused before a challenge is
  // issued.
  if (!random || random->size() != 8) return Answer(false, {{7, "随机数错误"}});
  std::lock_guard lock(mutex_);
  // Each round one replaces the challenge with the next numbered one, CHALLENGE-1, CHALLENGE-2 and
  // so on, which round two and re-login then verify against.
  challenge_ = "CHALLENGE-" + std::to_string(++challenges_);
  std::string field32;
  std::string field33 = "0";
  std::string field35 = "-1000";
  // With randomEcho, field 33 stays "0" and field 35 stays "-1000". Otherwise the random is signed
  // with the server key, field 33 is "1", and field 35 is the certificate's hex serial followed by
  // field35Tail.
  if (options_.randomEcho) {
    field32 = EncipherForEcho(options_.signRandomWrongly ? "WRONGRND" : *random, echoKey_);
  } else {
    field32 = *gtn_test::Sign(serverKey_.get(), options_.signRandomWrongly ? "WRONGRND" : *random);
    field33 = "1";
    field35 = gtn_test::SerialHex(serverCertificate_.get()) + options_.field35Tail;
  }
  return Answer(true, {{32, field32},
                       {33, field33},
                       {34, challenge_},
                       {35, field35},
                       {36, options_.clientSerial},
                       {40, options_.field40},
                       {41, std::to_string(options_.envelopeMode)}});
}

bool FakeBackEnd::VerifyClient(const std::string& signature) {
  // Without a certificate, as when the serial was "0" and nothing was uploaded, every signature
  // fails.
  if (!clientCertificate_) return false;
  gtn_test::KeyPtr publicKey(X509_get_pubkey(clientCertificate_.get()));
  return gtn_test::Verify(publicKey.get(), challenge_, signature);
}

std::string FakeBackEnd::SealForClient(const std::string& text) {
  gtn_test::KeyPtr publicKey(X509_get_pubkey(clientCertificate_.get()));
  return *gtn_test::Seal(publicKey.get(), text);
}

std::string FakeBackEnd::RoundTwo(const std::string& request) {
  if (options_.refuseRound2) return Answer(false, {{7, "拒绝登录"}});
  const std::string field19 = ValueField(request, 19);
  std::lock_guard lock(mutex_);
  // Mode 0 checks no signature: it accepts only when field 19 is "0".
  if (options_.envelopeMode == 0) return Answer(field19 == "0", {{40, "P02#NEW"}});
  if (!VerifyClient(Part(field19, 1))) return Answer(false, {{7, "客户签名错误"}});
  if (options_.envelopeMode != 2) return Answer(true, {{40, "P02#NEW"}});

  const auto opened = gtn_test::Open(serverKey_.get(), Part(field19, 2));
  // The leading "0" lets an empty part 4 parse as length 0 instead of throwing; "16" becomes
  // "016", which is still 16.
  const std::size_t rLength = static_cast<std::size_t>(std::stoi("0" + Part(field19, 4)));
  if (!opened || opened->size() < rLength) return Answer(false, {{7, "数字信封错误"}});
  // The opened text is R followed by the password: with rLength 4, "1234secret" gives R "1234" and
  // the password "secret".
  challengeR_ = opened->substr(0, rLength);
  envelopedPassword_ = opened->substr(rLength);
  std::string echo = challengeR_;
  // The first character becomes '2' if it was '1', and '1' otherwise.
  if (options_.echoWrongChallenge && !echo.empty()) echo[0] = echo[0] == '1' ? '2' : '1';
  return Answer(true, {{32, SealForClient(echo + options_.sessionText)}, {40, "P02#NEW"}});
}

std::string FakeBackEnd::ReLogin(const std::string& request) {
  std::lock_guard lock(mutex_);
  const std::string field19 = ValueField(request, 19);
  if (!VerifyClient(Part(field19, 1))) return Answer(false, {{7, "客户签名错误"}});
  if (options_.envelopeMode != 2) return Answer(true);
  return Answer(true, {{32, SealForClient("SESSION9")}});
}

std::string FakeBackEnd::OnUpload(const halvost::ReceivedFrame& request) {
  std::lock_guard lock(mutex_);
  const std::string& text = request.text;
  uploaded_ += ValueField(text, 13);
  // When field 12 equals field 11, all text uploaded so far is parsed; a parse that fails leaves
  // no client certificate.
  if (ValueField(text, 12) == ValueField(text, 11)) {
    clientCertificate_ = gtn_test::CertificateFromText(uploaded_);
    if (!clientCertificate_) return Answer(false, {{7, "证书无效"}});
  }
  return Answer(true);
}

std::string FakeBackEnd::OnDownload(const halvost::ReceivedFrame&) {
  const std::string certificate = gtn_test::CertificateText(serverCertificate_.get());
  // This is ceiling division: a 450-byte certificate with packets of 200 bytes gives 3 packets.
  const std::size_t packets = (certificate.size() + options_.downloadPacketSize - 1) / options_.downloadPacketSize;
  std::lock_guard lock(mutex_);
  downloadNext_ = 0;
  // The reset makes the continuation slices start again from the certificate's first byte.
  return Answer(true, {{5, options_.downloadPackets.empty() ? std::to_string(packets) : options_.downloadPackets}});
}

std::string FakeBackEnd::OnContinuation(const halvost::ReceivedFrame&) {
  const std::string certificate = gtn_test::CertificateText(serverCertificate_.get());
  std::lock_guard lock(mutex_);
  // A filler replaces every slice and leaves downloadNext_ unchanged.
  if (!options_.downloadFiller.empty()) return "A|0|0|" + options_.downloadFiller + "|";
  const std::string part =
      downloadNext_ < certificate.size() ? certificate.substr(downloadNext_, options_.downloadPacketSize) : "";
  downloadNext_ += options_.downloadPacketSize;
  return "A|0|0|" + part + "|";
}

}  // namespace gatelin_test

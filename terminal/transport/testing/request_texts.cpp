/*
 * Builds the texts that tests send through the transport: a line split into its fields, the
 * four-entry business frame, a request of one sub-request numbered from the terminal's own
 * sequence, and the 28-field log-in text. The machine and IP addresses in the request and the
 * log-in text come from the transport's stored local addresses. StartCommunication reads those, so
 * both texts hold empty addresses before the transport starts.
 */
#include "transport/testing/request_texts.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/separated_fields.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"

namespace transport_testing {

std::vector<std::string> Fields(std::string_view line) { return platform::SeparatedFields(line).Values(); }

transport::CxDataSet BusinessFrame(std::string_view customer, std::string_view password) {
  transport::CxDataSet parameters;
  // Four entries in this order: an empty text, the application tag, the customer and the password.
  for (const std::string_view text : {std::string_view(), std::string_view("Pellora"), customer, password})
    parameters.AddText(text);
  return parameters;
}

transport::RequestPtr BuildRequest(const char* title, int function, int priority, int slot, bool singlePacket,
                                   const transport::CxDataSet& parameters) {
  std::string message;
  transport::RequestPtr record =
      transport::BuildRequestCommand(title, 1, slot, priority, "", transport::LocalMachineAddress(),
                                     transport::GetNextSequenceNo(), function, singlePacket, parameters, message);
  // EXPECT rather than ASSERT: a failed build returns a null record to the caller and the test
  // goes on.
  EXPECT_TRUE(record) << message;
  return record;
}

std::string LoginText(const LoginFields& login) {
  // clang-format off
  const std::vector<std::string> fields = {
      "R", transport::LocalMachineAddress(), std::to_string(login.sequence), "5001", "", "Pellora", login.customer,
      login.password, transport::LocalIpAddress(), "1", "1", "", "20091204", login.version, "", "", "", "", "", "",
      "1", "", "", "", "", "", login.role, login.manager};
  // clang-format on
  std::string text;
  // Counting "R" as field 1, the role and the manager are the last two entries, fields 27 and 28.
  // Inserting or dropping an entry above them shifts both.
  for (const std::string& field : fields) platform::AppendField(text, field);
  return text;
}

}  // namespace transport_testing

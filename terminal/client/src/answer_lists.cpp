/*
 * Clears the list before the split and again after a failed one, so a caller never sees rows left
 * from an earlier answer.
 */
#include "answer_lists.h"

namespace client {

bool SplitAnswerInto(const transport::RequestRecord& record, int firstField, int fieldCount, transport::CxDataSet& list,
                     std::string_view failure, std::string& message) {
  list.FreeBlock();
  if (transport::SplitReplyRows(0, record, firstField, fieldCount, list)) return true;
  list.FreeBlock();
  message = failure;
  return false;
}

}  // namespace client

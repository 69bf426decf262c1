// Where the engine's parts raise the table-change records of the rows they
// write: handed to the GUI at once, or held in the change queue until the
// next batch close on the GUI thread.
#pragma once

#include "engine/table_change_record.h"

namespace engine {

class ChangeSink {
 public:
  virtual void RaiseChange(const TableChangeRecord& record, bool deliverAtOnce) = 0;

  // The `deliverAtOnce` of changes that pushes and single answers raise.
  static constexpr bool kAtOnce = true;

 protected:
  ~ChangeSink() = default;
};

}  // namespace engine

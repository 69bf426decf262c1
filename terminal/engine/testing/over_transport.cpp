/*
 * Connects an engine to the transport layer. TransportCallbacks routes sync sends, async sends and
 * sequence numbers to transport functions. DrainIntoEngine empties the shared result queue into
 * the engine.
 */
#include "engine/testing/over_transport.h"

#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"

namespace engine_testing {

engine::EngineCallbacks TransportCallbacks() {
  engine::EngineCallbacks callbacks;
  callbacks.sendSync = transport::ExecuteRequest;
  callbacks.sendAsync = transport::PostRequest;
  callbacks.nextSequenceNo = transport::GetNextSequenceNo;
  return callbacks;
}

void DrainIntoEngine(engine::COperationEngine& engine) {
  while (const transport::RequestPtr record = transport::TheResultQueue().TakeNext()) {
    if (record->IsPush()) {
      engine.OnPushData(*record);
    } else {
      engine.OnAsyncAnswer(*record);
    }
  }
  // The batch end is signalled once, after the queue runs dry, even when no record was taken.
  engine.OnPushBatchDone();
}

}  // namespace engine_testing

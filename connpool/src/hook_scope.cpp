/*
 * Keeps a per-thread chain of live scopes: each constructor becomes the innermost and its
 * destructor restores the outer one.
 */
#include "hook_scope.h"

namespace connpool {
namespace {

thread_local const HookScope* innermost = nullptr;

}  // namespace

HookScope::HookScope(int connection) : connection_(connection), outer_(innermost) { innermost = this; }

HookScope::~HookScope() { innermost = outer_; }

bool HookScope::Inside() { return innermost != nullptr; }

bool HookScope::InsideFor(int connection) {
  for (const HookScope* scope = innermost; scope != nullptr; scope = scope->outer_) {
    if (scope->connection_ == connection) return true;
  }
  return false;
}

}  // namespace connpool

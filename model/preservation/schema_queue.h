// The queue of schemas a growth steps next, and the range in which a growth that records its
// steps queues the schemas of one hub.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"

namespace fdp {

/// Schemas first in, first out, each at most once at a time; kHubRange may stand in the place of
/// a hub's range.
class SchemaQueue {
 public:
  static constexpr std::uint32_t kHubRange = std::numeric_limits<std::uint32_t>::max();

  void resize(std::size_t schemas) { queued_.resize(schemas); }
  void clear() {
    queue_.clear();
    queued_.clear();
  }
  bool empty() const { return queue_.empty(); }
  bool contains(std::uint32_t schema) const { return queued_.contains(schema); }
  void push(std::uint32_t schema) {
    assert(schema != kHubRange && "a schema, not the range");
    const bool fresh = queued_.insert(schema);
    assert(fresh && "a schema waits in the queue once");
    (void)fresh;
    queue_.push_back(schema);
  }
  /// Queues the schema unless it waits already.
  void pushIfNew(std::uint32_t schema) {
    if (queued_.insert(schema)) queue_.push_back(schema);
  }
  void pushHubRange() { queue_.push_back(kHubRange); }
  std::uint32_t front() const {
    assert(!queue_.empty() && "nothing queued");
    return queue_.front();
  }
  void popFront() {
    const std::uint32_t entry = front();
    queue_.pop_front();
    if (entry != kHubRange) queued_.erase(entry);
  }

 private:
  std::deque<std::uint32_t> queue_;
  StampedSet queued_;  // the schemas in queue_
};

/// The schemas a growth that records its steps has touched (held by a counted member of Z), in
/// order, and at most one hub whose schemas wait as one range: those of them that may gain, by
/// their places in the hub's ascending schema list, the least first. The range only moves
/// forward: a schema behind its last place, or touched before it began, does not join it.
class HubRange {
 public:
  void resize(std::size_t schemas) {
    touched_.resize(schemas);
    touchOrder_.resize(schemas);
    waiting_.resize(schemas);
  }
  void clear() {
    touched_.clear();
    touchOrder_.clear();
    touchedList_.clear();
    heap_.clear();
    waiting_.clear();
    used_ = active_ = false;
  }

  /// Notes that a counted member of Z holds the schema.
  void touch(std::uint32_t schema) {
    if (!touched_.insert(schema)) return;
    touchedList_.push_back(schema);
    touchOrder_.set(schema, static_cast<std::uint32_t>(touchedList_.size()));
  }
  std::size_t touchedCount() const { return touchedList_.size(); }
  std::span<const std::uint32_t> touchedList() const { return touchedList_; }

  bool used() const { return used_; }
  bool active() const { return active_; }
  AttributeId hub() const {
    assert(used_ && "a range has begun");
    return hub_;
  }
  /// Opens the range of `hub`; a growth opens one at most.
  void begin(AttributeId hub) {
    assert(!used_ && "one hub range per growth");
    used_ = active_ = true;
    hub_ = hub;
    next_ = 0;
    touchedAtBegin_ = touchedList_.size();
  }
  bool waits(std::uint32_t schema) const { return waiting_.contains(schema); }
  /// Whether the schema at `place` in the hub's list, touched now, still joins the range.
  bool admits(std::size_t place, std::uint32_t schema) const {
    return active_ && place >= next_ && touchOrder_.get(schema) > touchedAtBegin_;
  }
  void add(std::uint32_t schema, std::size_t place) {
    assert(active_ && place >= next_ && "the range moves forward only");
    const bool fresh = waiting_.insert(schema);
    assert(fresh && "a schema waits in the range once");
    (void)fresh;
    heap_.push_back(static_cast<std::uint32_t>(place));
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
  }
  bool empty() const { return heap_.empty(); }
  /// Takes the waiting schema of the least place out of the hub's schema list `schemas`.
  std::uint32_t pop(std::span<const std::uint32_t> schemas) {
    assert(active_ && !heap_.empty() && "a schema waits in the range");
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
    const std::uint32_t place = heap_.back();
    heap_.pop_back();
    next_ = place + std::size_t{1};
    const std::uint32_t schema = schemas[place];
    waiting_.erase(schema);
    return schema;
  }
  /// Ends the range once nothing waits in it: the rest of it would gain nothing.
  void close(std::size_t hubSchemas) {
    assert(heap_.empty() && "nothing waits in a closed range");
    active_ = false;
    next_ = hubSchemas;
  }

 private:
  StampedSet touched_;
  StampedValues<std::uint32_t> touchOrder_;  // when each was first touched, from 1
  std::vector<std::uint32_t> touchedList_;
  bool used_ = false, active_ = false;
  AttributeId hub_ = 0;
  std::size_t next_ = 0;            // the range's places before this one are done
  std::size_t touchedAtBegin_ = 0;  // schemas touched when the range began
  std::vector<std::uint32_t> heap_;
  StampedSet waiting_;  // the schemas in heap_
};

}  // namespace fdp

// The weak reference: null once its target goes, whoever deletes it and
// however the reference was copied or moved; references taken while the
// target is being destroyed are null from the start.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dui/core/control_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"

namespace {

class CTarget : public DuiWeakTarget {
 public:
  virtual ~CTarget() = default;
  int value = 7;
};

class CDerivedTarget : public CTarget {
 public:
  // A reference taken after the bases revoked theirs must not point at the
  // half-destroyed object.
  ~CDerivedTarget() override {
    if (onDestroy) onDestroy(this);
  }
  void (*onDestroy)(CDerivedTarget*) = nullptr;
};

TEST(WeakRef, NullOnceTheTargetIsDeleted) {
  auto* target = new CTarget;
  DuiWeakRef<CTarget> first = target;
  DuiWeakRef<CTarget> copy = first;
  DuiWeakRef<CTarget> moved = DuiWeakRef<CTarget>(copy);
  DuiWeakRef<CTarget> assigned;
  assigned = moved;
  EXPECT_EQ(first.Get(), target);
  EXPECT_EQ(assigned->value, 7);
  EXPECT_TRUE(first == target);

  delete target;
  for (const DuiWeakRef<CTarget>* ref : {&first, &copy, &moved, &assigned}) {
    EXPECT_EQ(ref->Get(), nullptr);
    EXPECT_FALSE(*ref);
  }
  // A reference may outlive its target and be reused.
  auto* next = new CTarget;
  first = next;
  EXPECT_EQ(first.Get(), next);
  EXPECT_EQ(copy.Get(), nullptr);
  delete next;
  EXPECT_EQ(first.Get(), nullptr);
}

TEST(WeakRef, EmptyAndResetReferences) {
  DuiWeakRef<CTarget> none;
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_TRUE(none == nullptr);
  CTarget target;
  DuiWeakRef<CTarget> ref = &target;
  ref.Reset();
  EXPECT_EQ(ref.Get(), nullptr);
  ref = &target;
  ref = nullptr;
  EXPECT_EQ(ref.Get(), nullptr);
  // Dropping every reference before the target goes frees the shared block
  // (the sanitizer build reports a leak or a double free otherwise).
  ref = &target;
}

TEST(WeakRef, AReferenceToABaseFollowsTheDerivedObject) {
  auto* target = new CDerivedTarget;
  DuiWeakRef<CDerivedTarget> derived = target;
  DuiWeakRef<CTarget> base = derived;
  EXPECT_EQ(base.Get(), static_cast<CTarget*>(target));
  delete target;
  EXPECT_EQ(base.Get(), nullptr);
}

TEST(WeakRef, ReferencesTakenDuringDestructionAreNull) {
  static std::vector<DuiWeakRef<CControlBase>> taken;
  taken.clear();
  // A framework control revokes its references first thing in its
  // destructor; a derived part that runs before it still sees itself, its
  // children taken down afterwards see their parent as gone.
  class CChild : public CControlBase {
   public:
    using CControlBase::CControlBase;
    ~CChild() override { taken.emplace_back(static_cast<CControlBase*>(GetParent())); }
  };
  auto* parent = new CControlBase(nullptr, nullptr);
  parent->AddControl(new CChild(nullptr, parent));
  DuiWeakRef<CControlBase> toParent = parent;
  delete parent;
  EXPECT_EQ(toParent.Get(), nullptr);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].Get(), nullptr);
  taken.clear();
}

TEST(WeakRef, ControlsAndHandlersAreTargets) {
  auto control = std::make_unique<CControlBase>(nullptr, nullptr);
  auto handler = std::make_unique<CDuiHandler>();
  DuiWeakRef<CDuiObject> object = control.get();
  DuiWeakRef<CDuiHandler> toHandler = handler.get();
  EXPECT_EQ(object.Get(), control.get());
  control.reset();
  handler.reset();
  EXPECT_EQ(object.Get(), nullptr);
  EXPECT_EQ(toHandler.Get(), nullptr);
}

TEST(WeakRef, ASnapshotSkipsMembersDeletedDuringTheWalk) {
  std::vector<CTarget*> list = {new CTarget, new CTarget, new CTarget};
  std::vector<int> seen;
  int index = 0;
  for (CTarget* member : DuiWeakSnapshot(list)) {
    ++index;
    if (!member) continue;
    seen.push_back(index);
    if (index == 1) {  // the first member's "handler" deletes the last one
      delete list[2];
      list.pop_back();
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  for (CTarget* member : list) delete member;
}

}  // namespace

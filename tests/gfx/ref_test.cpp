// gfx::Ref: one reference per non-null Ref, whatever is copied, moved,
// assigned or lent to a creation call, and one release when the last goes.
#include <gtest/gtest.h>

#include <utility>

#include "gfx/device.h"
#include "gfx/ref.h"

namespace {

// Counts the probes alive; RefCounted deletes one on its last Release.
class Probe : public gfx::RefCounted {
 public:
  explicit Probe(int* alive) : alive_(alive) { ++*alive_; }

 protected:
  ~Probe() override { --*alive_; }

 private:
  int* alive_;
};
class DerivedProbe : public Probe {
 public:
  using Probe::Probe;
};

// A creation call in the Direct3D manner: a new object with one reference
// for the caller, or a failure that writes null.
HRESULT MakeProbe(int* alive, bool fail, Probe** out) {
  *out = fail ? nullptr : new Probe(alive);
  return fail ? E_OUTOFMEMORY : S_OK;
}

TEST(Ref, AdoptTakesTheCallersReferenceAndShareAddsOne) {
  int alive = 0;
  Probe* raw = new Probe(&alive);
  {
    gfx::Ref<Probe> adopted = gfx::Ref<Probe>::Adopt(raw);
    EXPECT_EQ(raw->RefCount(), 1u);
    {
      gfx::Ref<Probe> shared = gfx::Ref<Probe>::Share(raw);
      EXPECT_EQ(raw->RefCount(), 2u);
      EXPECT_EQ(shared, adopted);
      EXPECT_EQ(shared.Get(), raw);
    }
    EXPECT_EQ(raw->RefCount(), 1u);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0) << "the last Ref released it";
  EXPECT_EQ(gfx::Ref<Probe>::Share(nullptr), nullptr);
}

TEST(Ref, CopiesAddAReferenceAndMovesHandTheirsOn) {
  int alive = 0;
  gfx::Ref<Probe> a = gfx::Ref<Probe>::Adopt(new Probe(&alive));
  Probe* raw = a.Get();

  gfx::Ref<Probe> copy(a);
  EXPECT_EQ(raw->RefCount(), 2u);
  gfx::Ref<Probe> moved(std::move(copy));
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(raw->RefCount(), 2u) << "a move adds nothing";

  gfx::Ref<Probe> assigned;
  assigned = a;
  EXPECT_EQ(raw->RefCount(), 3u);
  assigned = std::move(moved);
  EXPECT_EQ(moved, nullptr);
  EXPECT_EQ(raw->RefCount(), 2u) << "assigning over a Ref releases what it held";

  // Assigned to itself, copied or moved, a Ref keeps its one reference.
  gfx::Ref<Probe>& same = a;
  a = same;
  EXPECT_EQ(raw->RefCount(), 2u);
  a = std::move(same);
  EXPECT_EQ(a.Get(), raw);
  EXPECT_EQ(raw->RefCount(), 2u);

  a = nullptr;
  assigned.Reset();
  EXPECT_FALSE(assigned);
  EXPECT_EQ(alive, 0);
}

TEST(Ref, PutReleasesWhatIsHeldAndAdoptsWhatTheCallWrites) {
  int alive = 0;
  gfx::Ref<Probe> slot;
  ASSERT_EQ(MakeProbe(&alive, false, slot.Put()), S_OK);
  Probe* first = slot.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RefCount(), 1u);

  // A rebuild into the same slot: the old object goes, the new one stays.
  ASSERT_EQ(MakeProbe(&alive, false, slot.Put()), S_OK);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(slot->RefCount(), 1u);

  // A failed call leaves the slot empty, and the old object released.
  EXPECT_EQ(MakeProbe(&alive, true, slot.Put()), E_OUTOFMEMORY);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(alive, 0);

  // Detach hands the reference out, leaving null; the new holder releases it.
  ASSERT_EQ(MakeProbe(&alive, false, slot.Put()), S_OK);
  Probe* out = slot.Detach();
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(out->RefCount(), 1u);
  gfx::Ref<Probe>::Adopt(out).Reset();
  EXPECT_EQ(alive, 0);
}

TEST(Ref, ARefToADerivedClassConvertsToItsBase) {
  int alive = 0;
  gfx::Ref<DerivedProbe> derived = gfx::Ref<DerivedProbe>::Adopt(new DerivedProbe(&alive));
  gfx::Ref<Probe> base = derived;
  EXPECT_EQ(derived->RefCount(), 2u);
  EXPECT_EQ(base, derived.Get());
  gfx::Ref<Probe> taken = std::move(derived);
  EXPECT_EQ(derived, nullptr);
  EXPECT_EQ(taken->RefCount(), 2u);
  base.Reset();
  taken.Reset();
  EXPECT_EQ(alive, 0);
}

}  // namespace

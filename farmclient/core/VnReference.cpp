/*
 * Keeps the reference count with atomic operations, so each increment or decrement returns the
 * count that this very call produced, and assignment leaves the target's count alone.
 */
#include "core/VnReference.h"

VnReference::VnReference(const VnReference& other) : VnPack(other) {}

VnReference& VnReference::operator=(const VnReference&) { return *this; }

VnReference::~VnReference() = default;

void VnReference::value(const VnString& name, VnString& out) { out = name; }

int VnReference::increment() { return __atomic_add_fetch(&count_, 1, __ATOMIC_ACQ_REL); }

int VnReference::decrement() { return __atomic_sub_fetch(&count_, 1, __ATOMIC_ACQ_REL); }

int VnReference::count() const { return __atomic_load_n(&count_, __ATOMIC_ACQUIRE); }

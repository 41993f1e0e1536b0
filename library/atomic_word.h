#pragma once
// Atomic access to plain words of the device record that must stay plain memory
// because they sit in a block that is copied whole (the warnings accumulator of the
// state block). Full barriers, like the locks.

#include <cstdint>

inline uint32_t AtomicLoadWord(const uint32_t* word) {
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}

inline void AtomicStoreWord(uint32_t* word, uint32_t value) {
    __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}

// Returns the previous value.
inline uint32_t AtomicExchangeWord(uint32_t* word, uint32_t value) {
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}

// ORs bits in; returns the previous value.
inline uint32_t AtomicOrWord(uint32_t* word, uint32_t bits) {
    return __atomic_fetch_or(word, bits, __ATOMIC_SEQ_CST);
}

#pragma once

// The per-pixel loops are built twice on x86-64: for AVX2 and for the baseline, chosen at load
// time by the processor. The baseline build of the project only assumes SSE2, where the
// compiler's vector code for these loops runs at less than half the speed. Not under
// ThreadSanitizer: the load-time choice runs before its runtime starts and would crash.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define VELMORA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VELMORA_VECTOR_CLONES
#define VELMORA_VECTOR_CLONES
#endif

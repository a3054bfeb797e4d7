#pragma once
// Row loops that gain most from wide vectors are built twice: for AVX2 and
// for every x86-64 processor; the loader picks one build per loop once, by
// the processor (GCC's function clones). Both give the same values: the
// loops do integer arithmetic only.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUADRIX_VECTOR_LOOP [[gnu::target_clones("avx2", "default")]]
#else
#define QUADRIX_VECTOR_LOOP
#endif

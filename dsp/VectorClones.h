#pragma once

// Marks a hot loop to be compiled twice, for AVX2 with FMA and for the
// baseline instruction set; the loader picks the one the CPU can run, so the
// plug-in still loads on older machines. Put it on a plain function (clang 14
// clones no templates) with internal linkage (clang wants the attribute where
// the function is defined), named unlike any other file's cloned function
// (clang 14 makes the resolver a global symbol), and keep what it calls
// inline so that the callees are compiled for the same target.
// tests/dsp/ClangVectorClones.cmake checks that clang makes the clones.
// Sanitised builds keep one baseline copy: their runtimes start after the
// loader has resolved the choice.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
  #define QREL_SANITISED_BUILD 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QREL_SANITISED_BUILD 1
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(QREL_SANITISED_BUILD)
 #define QREL_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define QREL_VECTOR_CLONES
#endif

// Symbol visibility for the public interface.
#pragma once

#if defined(_WIN32)
#if defined(KIV_SHARED_BUILD)
#define KIV_API __declspec(dllexport)
#elif defined(KIV_SHARED_USE)
#define KIV_API __declspec(dllimport)
#else
#define KIV_API
#endif
#else
#define KIV_API __attribute__((visibility("default")))
#endif

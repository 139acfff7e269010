// Deciphering throughput: the plug-in's Blowfish against OpenSSL's BF-ECB on
// the same buffer and key. OpenSSL is asked twice: through the low-level
// block call (deprecated in OpenSSL 3 but present) and through EVP with the
// legacy provider, whichever is faster being the one to beat.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "refdata/blowfish.h"
#include "refdata/reference_data.h"

namespace {

// 1 MiB is 131072 whole blocks of 8 bytes, so no benchmark here has a partial block to handle.
constexpr std::size_t kBufferSize = 1 << 20;

// The bytes come from a fixed-seed linear congruential generator, so runs are comparable; they
// need not be real cipher text, since only the speed of deciphering is measured. The top byte of
// the state is taken because the low bits of such a generator repeat after short periods.
const std::vector<uint8_t>& CipherText() {
  static const std::vector<uint8_t> text = [] {
    std::vector<uint8_t> bytes(kBufferSize);
    uint32_t state = 2223;
    for (auto& byte : bytes) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
  }();
  return text;
}

const uint8_t* Key() { return reinterpret_cast<const uint8_t*>(kelda::kDefaultDataKey); }
int KeyLength() { return static_cast<int>(std::strlen(kelda::kDefaultDataKey)); }

void BM_BlowfishDecipher(benchmark::State& state) {
  kelda::Blowfish cipher;
  // The key schedule is set up once, outside the timed loop, so the figure is for deciphering
  // alone.
  cipher.SetKey(Key(), static_cast<std::size_t>(KeyLength()));
  const auto& input = CipherText();
  std::vector<uint8_t> output(kBufferSize);
  for (auto _ : state) {
    cipher.DecryptBuffer(input.data(), output.data(), kBufferSize);
    // Nothing reads the output, so these two calls make the compiler treat it as used and keep the
    // work.
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  // This yields the bytes_per_second counter from which the ratio to OpenSSL is computed.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBufferSize));
}
BENCHMARK(BM_BlowfishDecipher);

void BM_OpenSslBfEcbBlocks(benchmark::State& state) {
  BF_KEY key;
  BF_set_key(&key, KeyLength(), Key());
  const auto& input = CipherText();
  std::vector<uint8_t> output(kBufferSize);
  for (auto _ : state) {
    // BF_ecb_encrypt handles one 8-byte block per call, so the loop over the buffer is part of
    // what is timed.
    for (std::size_t at = 0; at < kBufferSize; at += 8) {
      BF_ecb_encrypt(input.data() + at, output.data() + at, &key, BF_DECRYPT);
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBufferSize));
}
BENCHMARK(BM_OpenSslBfEcbBlocks);

void BM_OpenSslBfEcbEvp(benchmark::State& state) {
  // Static, so the providers are loaded once and stay loaded if the library calls this function
  // repeatedly.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading a provider explicitly stops OpenSSL from loading the default one by itself, so it is
  // asked for here.
  static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
  (void)fallback;
  EVP_CIPHER* cipher = legacy != nullptr ? EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr) : nullptr;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (cipher == nullptr || context == nullptr ||
      EVP_DecryptInit_ex2(context, cipher, Key(), nullptr, nullptr) != 1) {
    state.SkipWithError("OpenSSL legacy provider with BF-ECB not available");
    // Both free functions accept null, so this serves whichever step failed.
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
    return;
  }
  // With padding on, EVP would hold back the last block until a final call that is never made.
  EVP_CIPHER_CTX_set_padding(context, 0);
  const auto& input = CipherText();
  // The 8 spare bytes leave room for one block beyond the input length.
  std::vector<uint8_t> output(kBufferSize + 8);
  for (auto _ : state) {
    int written = 0;
    EVP_DecryptUpdate(context, output.data(), &written, input.data(),
                      static_cast<int>(kBufferSize));
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBufferSize));
  EVP_CIPHER_CTX_free(context);
  EVP_CIPHER_free(cipher);
}
BENCHMARK(BM_OpenSslBfEcbEvp);

}  // namespace

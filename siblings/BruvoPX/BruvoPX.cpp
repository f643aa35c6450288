// Stand-in for the suite's schedule library. Calling contract (C calling
// convention, 32-bit signed results), keys as zero-terminated texts:
//   int RiceviNumeroRateE(int user, const char *key1, const char *key2)
//       the number of instalments;
//   int RiceviDataScadenzaE(int user, const char *key1, const char *key2, int n, char *buffer)
//   int RiceviImportoScadenzaE(int user, const char *key1, const char *key2, int n, char *buffer)
//   int RiceviImportoTotScadenzeE(int user, const char *key1, const char *key2, char *buffer)
//       write their answer (a due date "dd/mm/yyyy", an amount with the
//       decimal comma) into the buffer and return its length.
// This stand-in knows one document, keys "1" and "A": three instalments
// of 100,00 due at the end of January, February and March 2027.

#include <cstdint>
#include <cstdio>
#include <cstring>

#define ESPORTA extern "C" __attribute__((visibility("default")))

namespace {
bool noto(const char *k1, const char *k2) { return std::strcmp(k1, "1") == 0 && std::strcmp(k2, "A") == 0; }

int32_t scrivi(char *buffer, const char *testo)
{
    std::strcpy(buffer, testo);
    return int32_t(std::strlen(testo));
}
} // namespace

ESPORTA int32_t RiceviNumeroRateE(int32_t, const char *k1, const char *k2) { return noto(k1, k2) ? 3 : 0; }

ESPORTA int32_t RiceviDataScadenzaE(int32_t, const char *k1, const char *k2, int32_t n, char *buffer)
{
    static const char *date[] = {"31/01/2027", "28/02/2027", "31/03/2027"};
    if (!noto(k1, k2) || n < 1 || n > 3)
        return 0;
    return scrivi(buffer, date[n - 1]);
}

ESPORTA int32_t RiceviImportoScadenzaE(int32_t, const char *k1, const char *k2, int32_t n, char *buffer)
{
    if (!noto(k1, k2) || n < 1 || n > 3)
        return 0;
    return scrivi(buffer, "100,00");
}

ESPORTA int32_t RiceviImportoTotScadenzeE(int32_t, const char *k1, const char *k2, char *buffer)
{
    if (!noto(k1, k2))
        return 0;
    return scrivi(buffer, "300,00");
}

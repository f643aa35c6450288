// Sample plug-in for the external-call hooks (see parties/TDataModuleOrvane.h
// for the calling contract). Each function writes its answer into the buffer
// and returns its length.

#include <cstdint>
#include <cstring>
#include <stdexcept>

#define ESPORTA extern "C" __attribute__((visibility("default")))

namespace {
int32_t scrivi(char *buffer, const char *testo)
{
    std::strcpy(buffer, testo);
    return int32_t(std::strlen(testo));
}
} // namespace

// Decode of an account: a fixed description for "05001000001", none else.
ESPORTA int32_t DescrizioneConto(int32_t, const char *codice, char *buffer)
{
    if (std::strcmp(codice, "05001000001") == 0)
        return scrivi(buffer, "Conto esterno Rossi");
    return 0;
}

// Decode of payment terms: the code echoed after a prefix.
ESPORTA int32_t DescrizionePagamento(int32_t, const char *codice, char *buffer)
{
    char testo[64];
    std::strcpy(testo, "Pag. est. ");
    std::strncat(testo, codice, 20);
    return scrivi(buffer, testo);
}

// Search of payment terms: always the code 7.
ESPORTA int32_t CodicePagamento(int32_t, char *buffer) { return scrivi(buffer, "7"); }

// Search: no choice made (a negative length).
ESPORTA int32_t RicercaNiente(int32_t, char *) { return -1; }

// Normalisation: the buffer's code padded to 11 characters with zeros.
ESPORTA int32_t NormalizzaConto(int32_t, char *buffer)
{
    const size_t n = std::strlen(buffer);
    char testo[12] = "00000000000";
    if (n <= 11)
        std::memcpy(testo + (11 - n), buffer, n);
    return scrivi(buffer, testo);
}

// Assignment: the subject's kind and code make the account.
ESPORTA int32_t AssegnaConto(int32_t, char *buffer, const char *soggetto, const char *tipo)
{
    char testo[32];
    std::strcpy(testo, std::strcmp(tipo, "C") == 0 ? "05001" : "12001");
    std::strncat(testo, soggetto, 6);
    return scrivi(buffer, testo);
}

// Delete check: the user's number 1 may delete, others not.
ESPORTA int32_t VerificaCancellazione(int32_t utente, char *, const char *) { return utente == 1 ? 1 : 0; }

// A function that fails inside.
ESPORTA int32_t Guasta(int32_t, const char *, char *) { throw std::runtime_error("guasto interno"); }

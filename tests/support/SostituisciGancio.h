#pragma once
// A hook of the window table replaced for one test: the test sees what the
// caller hands over and answers in the window's place; the hook as it was
// comes back when the test ends.

#include <utility>

template <class Funzione>
class SostituisciGancio {
public:
    SostituisciGancio(Funzione &gancio, Funzione sostituto) : m_gancio(gancio), m_prima(std::move(gancio))
    {
        m_gancio = std::move(sostituto);
    }
    ~SostituisciGancio() { m_gancio = std::move(m_prima); }
    SostituisciGancio(const SostituisciGancio &) = delete;
    SostituisciGancio &operator=(const SostituisciGancio &) = delete;

private:
    Funzione &m_gancio;
    Funzione m_prima;
};

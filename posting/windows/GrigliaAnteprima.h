#pragma once
// The preview list of the posting windows: one row per document, read
// only, chosen whole, each row's text black on the colour of its state
// (yellow: warnings, red: errors), so that a user reads every preview the
// same way.

#include <QTableWidget>

namespace posting {

class GrigliaAnteprima : public QTableWidget {
    Q_OBJECT
public:
    enum class Stato { Normale, Avvisi, Errori };

    GrigliaAnteprima(int colonne, QWidget *parent);

    // Fills one row appended by AggiungiRiga, cell by cell.
    class Riga {
    public:
        void operator()(int colonna, const QString &testo, bool destra = false) const;

    private:
        friend class GrigliaAnteprima;
        Riga(GrigliaAnteprima &griglia, int riga, Stato stato) : m_griglia(griglia), m_riga(riga), m_stato(stato) {}
        GrigliaAnteprima &m_griglia;
        int m_riga;
        Stato m_stato;
    };
    Riga AggiungiRiga(Stato stato);
};

} // namespace posting

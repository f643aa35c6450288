#pragma once
// TQXVGrid: the read-only data grid placed over a window's main dataset.
// It adds a popup of commands with function keys (search on the current
// column F5, drop the search F6, query tool F8, halve the column F9,
// personalisation, print), sorting by double-clicking titles (Ctrl for
// several fields), a default order by the table's primary key, per-user
// stored column layouts and per-user grid settings.
//
// Three kinds of data (TipoTabella, from the dataset bound): a query
// (QXVDataset: searches and sorts rewrite its SQL), a table (QXVTabella:
// sorts set its index fields, searches filter its records) and in-memory
// records (QXVMemoria: sorted in memory, filtered; F8 copies them into the
// work table TabellaAppoggio; no print).

#include "framework/grid/GridSql.h"
#include "framework/grid/GridStore.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/grid/QXVMemoria.h"
#include "framework/grid/QXVTabella.h"
#include "framework/grid/TPQXVGridForm.h"
#include "framework/grid/TRQXVGridForm.h"

#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QAction;

namespace grid {

class TRQXVGridForm;
class TPQXVGridForm;

class TQXVGrid : public QTableView {
    Q_OBJECT
public:
    explicit TQXVGrid(QWidget *parent = nullptr);
    ~TQXVGrid() override;
    // A new current row scrolls the rows only; the columns move for the
    // keys that move among them and for a field search.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // --- properties ----------------------------------------------------------
    QStringList SQLIniziale;
    bool TabellaPiccola = false;
    QString TabellaAspettoGriglia = QStringLiteral("STOASP1");
    db::Database *DatabaseImpostazioni = nullptr;
    int Situazione() const { return m_situazione < 0 ? -m_situazione : m_situazione; }
    void setSituazione(int s) { m_situazione = s; }
    // The code under which layouts and dialog state are stored (negative
    // while the user's DisabilitaMemPosGriglie is on).
    int situazioneMemorizzata() const { return m_situazione; }
    int Utente = 0;
    // 0: query, 1: table, 2: in-memory records; set by setSorgenteDati. The
    // module's windows give the grid queries.
    int TipoTabella = 0;
    int CodiceProgetto = 0;
    QString TabellaPosizioneFinestre = QStringLiteral("STOPOS1");
    QString TabellaAspettoGriglie = QStringLiteral("SETGRID");
    QColor ColoreRecordSelezionato() const { return m_settings.selectedRow; }
    QString CampiIndicizzati;
    void setSorgenteDati(QXVDataset *ds);
    QXVDataset *SorgenteDati() const { return m_ds; }
    bool OrderBy = true;
    QStringList CampiPersonalizzati, CampiPersonalizzatiDecodifica;
    // In-memory data: the work table F8 copies the records into before the
    // query tool opens on it (TabellaAppoggio.h).
    QString TabellaAppoggio;

    QString NomeTabella;
    QString DirectoryBin;
    QString Ditta;
    bool AbilitaRicercaCampoCorrente = true;
    bool AggiornamentoAspettoInCorso = false;

    // --- window contract -----------------------------------------------------
    // Installs the handlers a window gives its query: before open (unless a
    // search is running) the SQL is rebuilt by `rebuild`, copied into
    // SQLIniziale and CaricaAspettoGriglia runs; before close the layout is
    // stored. Searches mark the grid busy in between. The window may bind
    // parameters of its statement in `rebuild` (the dataset's params): the
    // grid's own reopenings keep them. Table and in-memory data have no
    // SQL to rebuild: `rebuild` is empty.
    // The statement is told to the database layer as written where the
    // function that gave it wrote it.
    void collegaFinestra(std::function<db::Sql()> rebuild);
    // Called before the query tool or the grid's print reads the table: a
    // window that shows rows it has not stored yet stores them here.
    std::function<void()> PrimaDellaLetturaTabella;
    bool ricercaInCorso() const { return m_busy; }

    // --- layouts -------------------------------------------------------------
    void SalvaAspettoGriglia();
    void CaricaAspettoGriglia();
    void PersonalizzaGriglia();
    void AspettoBase();
    void AcquisisciAspettoDa();
    // Ends the layout read the grid keeps prepared; a window calls it before
    // the settings database goes away (the grid may outlive it briefly).
    void ChiudiLetturaAspetto();

    // --- commands --------------------------------------------------------------
    void RicercaCampoCorrente();
    void AnnullaRicerca();
    void ApriQuery();
    void DimezzaLarghezzaColonna();
    virtual void StampaGriglia();

    // What the print layer receives. Without a handler (the normal case)
    // "Stampa" shows the grid print's options dialog (TQXVGridStampa.h);
    // a handler takes its place (tests, other print roads).
    struct PrintRequest {
        int project = 0, situation = 0, user = 0;
        QString table, sql, binDir;
        db::Database *settings = nullptr;
    };
    using PrintHandler = std::function<void(TQXVGrid &, const PrintRequest &)>;
    static void setPrintHandler(PrintHandler h);

    // Title sort of a column (logical index), as a double-click on its title
    // does; false when refused.
    bool ordinaPerTitolo(int column, bool ctrl);

    // --- search (driven by the dialog) ---------------------------------------
    void EseguiRicerca();
    void RicercaGenerica();
    // Record filter of table and in-memory data: the search field's value,
    // as text, against the search text (the dialog's while it is open, else
    // the last one searched), by the search type.
    bool FiltraRecord(const QXVDataset &ds, const std::vector<QVariant> &row) const;
    TRQXVGridForm *dialogoRicerca() const { return m_dialog; }
    QTimer *timerRicerca() { return &m_timer; }
    QString condizioneRicerca() const { return m_searchLine; }

    // --- popup -----------------------------------------------------------------
    // Built when first needed (a grid is often opened and closed unused).
    QMenu *menu() const
    {
        const_cast<TQXVGrid *>(this)->buildMenu();
        return m_menu;
    }
    QAction *azione(int i) const { return menu() ? m_actions.value(i) : nullptr; } // 0-based, popup order
    void aggiornaMenu();
    // Table named by SQLIniziale: the text after the first FROM, between the
    // next two double quotes.
    static QString tabellaDaSql(const QStringList &sql);

    // --- state -----------------------------------------------------------------
    const GridSettings &impostazioni() const { return m_settings; }
    int modoOrdinamento() const { return m_mode; }
    const SortEntry &ordinamentoSingolo() const { return m_single; }
    const std::vector<SortEntry> &ordinamentoMultiplo() const { return m_multi; }
    QXVGridModel *modello() const { return m_model; }
    db::Database *databaseImpostazioni() const;
    QString espressioneCampo(const QString &field) const;
    int colonnaDiCampo(const QString &field) const; // logical index, -1
    // The logical index of the leftmost column shown (0 when none is): where
    // a window puts the current cell, so that the grid opens scrolled to
    // its start whatever order the user gave the columns.
    int PrimaColonnaVisibile() const;
    // Counts the data's opens (tests and benchmarks).
    int aperture() const { return m_opens; }

signals:
    void inizioRicerca();
    void fineRicerca();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool m_scorriColonne = false; // a column move asked by the keyboard or a search
    void buildMenu();
    void beforeOpen(QXVDataset &ds);
    void afterOpen(QXVDataset &ds);
    void readSort(const std::vector<LayoutRow> &rows);
    std::vector<LayoutRow> currentLayout() const;
    void applyLayout(const std::vector<LayoutRow> &rows);
    void colourTitles();
    bool isIndexed(const QString &field) const;
    bool fieldAllowed(const QString &field) const;
    OrderInput orderInput();
    QSet<QString> baseOrigins();
    GridLayoutStore layoutStore();
    std::vector<LayoutRow> loadLayout();
    GridKey key() const { return {CodiceProgetto, m_situazione, Utente}; }
    void reopen(const QStringList &sql, const QVariantMap &params);
    void typedSearch();
    void resetSearchFromDialog();
    void filtraDati(TRQXVGridForm &dlg);
    void riapriDati();
    QXVTabella *tabella() const { return TipoTabella == 1 ? static_cast<QXVTabella *>(m_ds) : nullptr; }
    QXVMemoria *memoria() const { return TipoTabella == 2 ? static_cast<QXVMemoria *>(m_ds) : nullptr; }
    // The grid's sort as a table's index fields.
    std::vector<QXVTabella::CampoIndice> campiOrdine() const;
    // Sorts in-memory records on the grid's sort; true when it did.
    bool ordinaMemoria();

    QXVDataset *m_ds = nullptr;
    QXVGridModel *m_model = nullptr;
    std::function<void(QXVDataset &)> m_savedBefore, m_savedAfter;
    int m_situazione = 0;
    GridSettings m_settings = GridSettings::defaults();
    bool m_disabilitaMemPos = false;

    int m_mode = SortUndetermined;
    SortEntry m_single;
    std::vector<SortEntry> m_multi;

    QString m_searchField, m_searchExpr;
    QString m_searchLine;
    QVariantMap m_searchParams;
    QVariantMap m_baseParams;
    QString m_lastText;
    bool m_lastUpper = true;
    int m_lastType = 0;
    QPointer<TRQXVGridForm> m_dialog;
    QPointer<TPQXVGridForm> m_personal;
    bool m_busy = false;
    bool m_windowLinked = false;

    QString m_ordineMemoria; // the sort in-memory records were last given
    QPoint m_lastPress;
    QMenu *m_menu = nullptr;
    QList<QAction *> m_actions;
    QTimer m_timer;

    // Caches: the layout read by the open in progress, the base SQL's
    // origins, the primary key of the table.
    std::optional<std::vector<LayoutRow>> m_openLayout;
    QString m_originsSql;
    QSet<QString> m_origins;
    QString m_pkTable;
    QStringList m_pk;
    QHash<QString, int> m_hiddenWidths;
    int m_opens = 0;
    bool m_defaultWidthsSet = false;
    void defaultWidths();
    QString m_checkedLayoutName, m_checkedLayout;
    db::Database *m_checkedLayoutDb = nullptr;
    std::unique_ptr<LayoutReader> m_layoutReader;
};

} // namespace grid

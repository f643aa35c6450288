#pragma once
// The print request data model shared by both print drivers: typed values,
// field definitions, named constants, headers with their rows, running sums
// and the parameters of an XML print request.
//
// Field-type codes are the dataset field types the print layer knows:
//   1 text (and every code not listed), 2 small integer, 3 integer,
//   6 floating point, 8 fixed-point decimal, 9 date, 10 time,
//   11 date and time, 15 binary blob, 16 memo.
// A 64-bit integer field (code 25) travels as its text, every digit kept.
// A fixed-point decimal keeps its exact amount beside the real slot, and
// reaches the drivers as that amount's text.
// Dates and times travel in the day-serial form: whole days since
// 30/12/1899, time as the fraction of a day.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include "platform/core/Importo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Query;
struct FieldInfo;
} // namespace db

namespace stampa {

namespace tipo {
constexpr uint8_t Stringa = 1;
constexpr uint8_t SmallInt = 2;
constexpr uint8_t Intero = 3;
constexpr uint8_t Float = 6;
constexpr uint8_t BCD = 8;
constexpr uint8_t Data = 9;
constexpr uint8_t Ora = 10;
constexpr uint8_t DataOra = 11;
constexpr uint8_t Blob = 15;
constexpr uint8_t Memo = 16;
constexpr uint8_t Largeint = 25; // not a code of the drivers: text
} // namespace tipo

// Day-serial conversions.
double dataToSerial(const QDate &d);
double oraToSerial(const QTime &t);
double dataOraToSerial(const QDateTime &dt);
QDate serialToData(double serial);
QTime serialToOra(double serial);
QDateTime serialToDataOra(double serial);

// The field-type code and size of a query's field (sizes in characters).
uint8_t tipoDaCampo(const db::FieldInfo &f);
uint16_t dimensioneDaCampo(const db::FieldInfo &f);

// A real with up to 15 significant digits, no thousands separator, decimal
// separator "," (the module's number format).
QString realeInTesto(double v);
// An amount in the same form, exact: no thousands separator, decimal ",",
// no trailing zeros.
QString importoInTesto(const platform::Importo &v);

struct TStQXVTipoDato {
    QString Nome;
    uint8_t Tipo = tipo::Stringa;
    uint16_t Dimensione = 0;
};

class TStQXVDato {
public:
    explicit TStQXVDato(const TStQXVTipoDato &def);

    void SetAsInteger(int32_t v);
    int32_t GetAsInteger() const { return m_intero; }
    void SetAsString(const QString &v);
    QString GetAsString() const { return m_testo; }
    void SetAsDate(double v);
    double GetAsDate() const { return m_data; }
    void SetAsTime(double v);
    double GetAsTime() const { return m_ora; }
    void SetAsDateTime(double v);
    double GetAsDateTime() const { return m_dataOra; }
    void SetAsFloat(double v);
    double GetAsFloat() const { return m_reale; }
    // Fixed-point decimal: the exact amount (the real slot follows it).
    // GetAsImporto of a datum set as a real gives that real's decimal.
    void SetAsImporto(const platform::Importo &v);
    platform::Importo GetAsImporto() const;
    bool HaImportoEsatto() const { return m_esatto; }
    bool IsNull() const { return m_nullo; }
    void Azzera();
    // A dataset field's value (null leaves the datum as it is), read by the
    // field's type code.
    void CaricaDaCampo(uint8_t tipoCampo, const QVariant &valore);

    const TStQXVTipoDato &Definizione() const { return m_def; }

private:
    TStQXVTipoDato m_def;
    bool m_nullo = true;
    int32_t m_intero = 0;
    QString m_testo;
    double m_data = 0, m_ora = 0, m_dataOra = 0, m_reale = 0;
    platform::Importo m_importo;
    bool m_esatto = false;
};

class TStQXVListaTipiDati {
public:
    int Aggiungi(const QString &nome, uint8_t tipoCampo, uint16_t dimensione);
    TStQXVTipoDato Definizione(int indice) const { return m_lista.at(size_t(indice)); }
    int Conta() const { return int(m_lista.size()); }
    void Svuota() { m_lista.clear(); }
    void CaricaDaQuery(const db::Query &query);

private:
    std::vector<TStQXVTipoDato> m_lista;
};

class TStQXVCostanti {
public:
    int AggiungiStringa(const QString &nome, uint16_t dimensione, const QString &testo);
    int AggiungiIntero(const QString &nome, int32_t valore);
    int AggiungiFloat(const QString &nome, double valore);
    int AggiungiData(const QString &nome, double data);
    int AggiungiData(const QString &nome, const QDate &data) { return AggiungiData(nome, dataToSerial(data)); }
    int AggiungiDato(const QString &nome, uint8_t tipoCampo, uint16_t dimensione);
    TStQXVDato *Dato(int indice) const { return m_dati.at(size_t(indice)).get(); }
    int Conta() const { return int(m_dati.size()); }
    void Svuota() { m_dati.clear(); }

private:
    std::vector<std::unique_ptr<TStQXVDato>> m_dati;
};

class TStQXVRiga {
public:
    explicit TStQXVRiga(const TStQXVListaTipiDati &definizioni);
    TStQXVDato *Dato(int indice) const { return m_dati.at(size_t(indice)).get(); }
    int Conta() const { return int(m_dati.size()); }
    TStQXVDato *DatoPerNome(const QString &nome) const;
    void CaricaDaQuery(const db::Query &query);

private:
    std::vector<std::unique_ptr<TStQXVDato>> m_dati;
};

class TStQXVRighe {
public:
    explicit TStQXVRighe(const TStQXVListaTipiDati *definizioni) : m_definizioni(definizioni) {}
    void Aggiungi();
    TStQXVRiga *RigaCorrente();
    TStQXVRiga *Riga(int indice) const { return m_righe.at(size_t(indice)).get(); }
    int Conta() const { return int(m_righe.size()); }
    void Primo() { m_cursore = 0; }
    void Successivo() { ++m_cursore; }
    bool Fine() const { return m_righe.empty() || m_cursore >= int(m_righe.size()); }
    int NumeroRigaCorrente() const { return Fine() ? 0 : m_cursore + 1; }
    int Cursore() const { return m_cursore; }
    void Svuota() { m_righe.clear(); }
    // Empties the list and appends one row per record of the query, from
    // its first (the query is re-opened when it was read before).
    void CaricaDaQuery(db::Query &query);

private:
    const TStQXVListaTipiDati *m_definizioni;
    std::vector<std::unique_ptr<TStQXVRiga>> m_righe;
    int m_cursore = -1;
};

class TStQXVTestate;

class TStQXVTestata {
public:
    TStQXVTestata(TStQXVTestate *proprietario, const TStQXVListaTipiDati &variabili,
                  const TStQXVListaTipiDati *campi);
    TStQXVDato *Dato(int indice) const { return m_variabili.at(size_t(indice)).get(); }
    int Conta() const { return int(m_variabili.size()); }
    TStQXVDato *DatoPerNome(const QString &nome) const;
    TStQXVRighe &Righe() { return m_righe; }
    const TStQXVRighe &Righe() const { return m_righe; }

private:
    TStQXVTestate *m_proprietario;
    std::vector<std::unique_ptr<TStQXVDato>> m_variabili;
    TStQXVRighe m_righe;
};

class TStQXVTestate {
public:
    TStQXVTestate(const TStQXVListaTipiDati *variabili, const TStQXVListaTipiDati *campi)
        : m_variabili(variabili), m_campi(campi) {}
    void Aggiungi();
    void Primo();
    void Successivo();
    bool Fine() const { return m_testate.empty() || m_cursore >= int(m_testate.size()); }
    TStQXVTestata *TestataCorrente() const;
    TStQXVTestata *Testata(int indice) const { return m_testate.at(size_t(indice)).get(); }
    int Conta() const { return int(m_testate.size()); }
    void Svuota() { m_testate.clear(); }
    int NumeroRigaCorrente() const;

private:
    const TStQXVListaTipiDati *m_variabili;
    const TStQXVListaTipiDati *m_campi;
    std::vector<std::unique_ptr<TStQXVTestata>> m_testate;
    int m_cursore = -1;
};

// An in-memory table of the direct print (the header table and the row
// table): typed fields, records of values, a cursor, the insert/edit state
// and an optional range on its first field.
class TStQXVTabella {
public:
    enum class Stato { Consultazione, Inserimento, Modifica };
    struct Campo {
        QString Nome;
        uint8_t Tipo = tipo::Stringa;
        bool Richiesto = false;
        uint16_t Dimensione = 0;
    };

    void AggiungiCampo(const QString &nome, uint8_t tipoCampo, bool richiesto, uint16_t dimensione);
    int ContaCampi() const { return int(m_campi.size()); }
    const Campo &CampoDef(int i) const { return m_campi.at(size_t(i)); }
    int IndiceCampo(const QString &nome) const; // case-insensitive, -1 when missing

    // Records of the table (ignoring the range).
    int ContaRecord() const { return int(m_record.size()); }
    // Records visible through the range.
    int ContaVisibili() const;
    Stato StatoCorrente() const { return m_stato; }
    bool HaRecordCorrente() const;

    void Append(); // a new record, in insert state; hooks run after insert
    void Edit();
    void Post();
    void Cancel();
    void First();
    void Next();
    bool Eof() const;
    void ImpostaRange(const QVariant &valorePrimoCampo);
    void CancellaRange();

    QVariant Valore(int campo) const;
    QVariant Valore(const QString &nome) const;
    void ImpostaValore(int campo, const QVariant &v);
    void ImpostaValore(const QString &nome, const QVariant &v);

    // Run right after a record is appended.
    std::function<void(TStQXVTabella &)> DopoInserimento;

private:
    int trovaVisibile(int from) const;
    std::vector<Campo> m_campi;
    // The positions IndiceCampo found, by the name as asked (a print sets
    // the same names row after row); emptied when a field is added.
    mutable QHash<QString, int> m_indici;
    std::vector<std::vector<QVariant>> m_record;
    int m_cursore = -1;
    Stato m_stato = Stato::Consultazione;
    bool m_range = false;
    QVariant m_valoreRange;
};

struct TStQXVSommatoria {
    QString NomeCampo;
    double Parziale = 0;
    double Totale = 0;
};

class TStQXVSommatorie {
public:
    void CaricaDaDataSet(const TStQXVTabella &tabella);
    TStQXVSommatoria Sommatoria(int indice) const { return m_somme.at(size_t(indice)); }
    int Conta() const { return int(m_somme.size()); }
    void AzzeraParziali();
    void AzzeraTutte();
    void Accumula(const TStQXVTabella &tabella);

private:
    std::vector<TStQXVSommatoria> m_somme;
};

class TStQXVParametri {
public:
    TStQXVParametri() { Azzera(); }
    void Azzera();

    QString Report;
    uint8_t Modalita = 0;
    QString DirectoryTemp;
    bool MostraPrintDialog = false;
    bool MostraProgressBar = false;
    QString TitoloStampa;
    QString MailIndirizzo;
    QString MailOggetto;
    QString MailCorpo;
    bool UsaApplicativoMailDefault = false;
    QStringList Allegati;
    uint8_t FileTipo = 0;
    QString FileNome;
    bool GeneraImplicitamente = false;
    bool MostraSubito = false;
};

} // namespace stampa

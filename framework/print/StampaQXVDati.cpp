/*
 * Holds the data of a print in two separate forms. In the first, definition lists describe fields,
 * and headers own rows, which own typed data built from those lists; a query fills rows by
 * matching column names, so the definitions must be there before rows are added. In the second, an
 * in-memory table keeps variant values behind a cursor, an edit state and an optional range, and
 * the running sums read its current record. Date and number helpers at the top turn database
 * values into the forms the data store and print. Cursors start at -1, so a walk begins with Primo
 * or First.
 */
#include "framework/print/StampaQXVDati.h"
#include "platform/core/Testo.h"

#include "platform/db/Database.h"
#include "platform/db/TextSize.h"

#include <cmath>

namespace stampa {

namespace {
// Day 0 of the serial form: 31/12/1899 is 1 and 01/01/1900 is 2.
const QDate kEpoca(1899, 12, 30);
}

// An invalid date gives 0, the same serial as the epoch day itself.
double dataToSerial(const QDate &d) { return d.isValid() ? double(kEpoca.daysTo(d)) : 0.0; }

// Divides by the milliseconds in a day: 06:00 is 21600000 / 86400000 = 0.25.
double oraToSerial(const QTime &t) { return t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0; }

double dataOraToSerial(const QDateTime &dt)
{
    return dt.isValid() ? dataToSerial(dt.date()) + oraToSerial(dt.time()) : 0.0;
}

QDate serialToData(double serial) { return kEpoca.addDays(qint64(std::floor(serial))); }

QTime serialToOra(double serial)
{
    double frac = serial - std::floor(serial);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    // Rounding can reach a full day, which is no valid time of day, so it is held at 23:59:59.999.
    if (ms >= 86400000)
        ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime serialToDataOra(double serial)
{
    // Round to the second first so that 23:59:59.9996 does not fall back.
    qint64 secs = std::llround(serial * 86400.0);
    // Integer division rounds towards zero, so negative seconds need their own formula to round
    // down. For -1 second: -((1 + 86399) / 86400) = -1 day, and the rest is -1 + 86400 = 86399,
    // that is 23:59:59 on 29/12/1899.
    qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    qint64 rest = secs - days * 86400;
    return QDateTime(kEpoca.addDays(days), QTime(0, 0).addSecs(int(rest)));
}

uint8_t tipoDaCampo(const db::FieldInfo &f)
{
    using db::FieldKind;
    switch (f.kind) {
    case FieldKind::SmallInt:
        return tipo::SmallInt;
    case FieldKind::Integer:
        return tipo::Intero;
    case FieldKind::BigInt:
        return tipo::Largeint;
    case FieldKind::Decimal:
        return tipo::BCD;
    case FieldKind::Float:
        return tipo::Float;
    case FieldKind::Date:
        return tipo::Data;
    case FieldKind::Time:
        return tipo::Ora;
    case FieldKind::Timestamp:
        return tipo::DataOra;
    case FieldKind::Memo:
        return tipo::Memo;
    case FieldKind::Blob:
        return tipo::Blob;
    // Text and any kind not listed above travel as text.
    default:
        return tipo::Stringa;
    }
}

uint16_t dimensioneDaCampo(const db::FieldInfo &f)
{
    if (f.kind == db::FieldKind::Text) {
        const unsigned chars = db::characters(f);
        // When no character count is available the field's length stands in; the cap keeps the
        // result within 16 bits instead of wrapping round.
        return uint16_t(std::min(chars == 0 ? f.length : chars, 65535u));
    }
    // A 64-bit integer is stored as text, and SetAsString cuts text to the declared size, so the
    // size must hold its longest form.
    if (f.kind == db::FieldKind::BigInt)
        return 20; // sign and 19 digits
    return 0;
}

QString importoInTesto(const platform::Importo &v) { return v.toCanonical().replace('.', ','); }

QString realeInTesto(double v)
{
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (v == 0)
        return QStringLiteral("0");
    QString s = QString::number(v, 'g', 15);
    // The decimals are 15 less the digits before the point, so 15 significant digits remain. For
    // 0.00001234 the floor of the logarithm is -5, plus 1 is -4, which gives 19 decimals; trimming
    // the zeros leaves 0.00001234. From 1e15 upwards the count is held at 15, so no decimals are
    // asked for.
    if (s.contains('e') || s.contains('E')) {
        // Large or tiny: plain digits rather than an exponent.
        s = QString::number(v, 'f', 15 - std::min(15, int(std::floor(std::log10(std::fabs(v)))) + 1));
        // Zeros are trimmed only behind a decimal point; without this test 1000000000000000 would
        // lose its own zeros.
        if (s.contains('.')) {
            while (s.endsWith('0'))
                s.chop(1);
            if (s.endsWith('.'))
                s.chop(1);
        }
    }
    return s.replace('.', ',');
}

// --- TStQXVDato --------------------------------------------------------------

TStQXVDato::TStQXVDato(const TStQXVTipoDato &def) : m_def(def) {}

// Each setter fills its own slot and clears the null flag; the slots are not converted into one
// another. After SetAsInteger on a new datum, GetAsFloat still returns 0, so read with the getter
// that matches the setter.
void TStQXVDato::SetAsInteger(int32_t v)
{
    m_intero = v;
    m_nullo = false;
}

// Memo and blob text is kept whole; text of any other type is cut using the declared size. Setting
// an empty string still makes the datum not null.
void TStQXVDato::SetAsString(const QString &v)
{
    if (m_def.Tipo == tipo::Blob || m_def.Tipo == tipo::Memo)
        m_testo = v;
    else
        m_testo = platform::primiCaratteri(v, m_def.Dimensione);
    m_nullo = false;
}

void TStQXVDato::SetAsDate(double v)
{
    m_data = v;
    m_nullo = false;
}

void TStQXVDato::SetAsTime(double v)
{
    m_ora = v;
    m_nullo = false;
}

void TStQXVDato::SetAsDateTime(double v)
{
    m_dataOra = v;
    m_nullo = false;
}

void TStQXVDato::SetAsFloat(double v)
{
    m_reale = v;
    // Drops the claim to an exact amount; otherwise GetAsImporto would go on returning the one set
    // earlier.
    m_esatto = false;
    m_nullo = false;
}

void TStQXVDato::SetAsImporto(const platform::Importo &v)
{
    m_importo = v;
    // The real slot is filled too, so GetAsFloat works on a decimal, while the exact amount stays
    // available beside it.
    m_reale = v.toDouble();
    m_esatto = true;
    m_nullo = false;
}

platform::Importo TStQXVDato::GetAsImporto() const
{
    if (m_esatto)
        return m_importo;
    // A real too large for the amount type gives a default amount instead of letting the exception
    // reach the caller.
    try {
        return platform::Importo::fromDouble(m_reale);
    } catch (const platform::ImportoOverflow &) {
        return {};
    }
}

// Clears every slot and makes the datum null again; the definition stays, so the datum can be
// refilled.
void TStQXVDato::Azzera()
{
    m_intero = 0;
    m_testo.clear();
    m_data = m_ora = m_dataOra = m_reale = 0;
    m_importo = {};
    m_esatto = false;
    m_nullo = true;
}

void TStQXVDato::CaricaDaCampo(uint8_t tipoCampo, const QVariant &valore)
{
    // Since a null changes nothing, a new datum stays null but a reused one keeps its old value;
    // call Azzera first when reusing one.
    if (valore.isNull() || !valore.isValid())
        return;
    switch (tipoCampo) {
    case tipo::SmallInt:
    case tipo::Intero:
        SetAsInteger(int32_t(valore.toLongLong()));
        break;
    case tipo::Float:
        SetAsFloat(valore.toDouble());
        break;
    case tipo::BCD:
        // The variant is asked for its type because only an amount can be kept exact; any other
        // representation of a decimal goes in as a real.
        if (valore.typeId() == qMetaTypeId<platform::Importo>())
            SetAsImporto(valore.value<platform::Importo>());
        else
            SetAsFloat(valore.toDouble());
        break;
    case tipo::Data:
        SetAsDate(valore.typeId() == QMetaType::QDateTime ? dataToSerial(valore.toDateTime().date())
                                                          : dataToSerial(valore.toDate()));
        break;
    case tipo::Ora:
        SetAsTime(oraToSerial(valore.toTime()));
        break;
    case tipo::DataOra:
        // A plain date has no time part, so its serial is a whole number, meaning midnight.
        SetAsDateTime(valore.typeId() == QMetaType::QDate ? dataToSerial(valore.toDate())
                                                          : dataOraToSerial(valore.toDateTime()));
        break;
    // Text, memo, blob and 64-bit integers all end here.
    default:
        SetAsString(valore.toString());
        break;
    }
}

// --- TStQXVListaTipiDati -------------------------------------------------------

int TStQXVListaTipiDati::Aggiungi(const QString &nome, uint8_t tipoCampo, uint16_t dimensione)
{
    // The returned position is the index that Definizione expects; it holds until the list is
    // emptied.
    m_lista.push_back(TStQXVTipoDato{nome, tipoCampo, dimensione});
    return int(m_lista.size()) - 1;
}

void TStQXVListaTipiDati::CaricaDaQuery(const db::Query &query)
{
    // Replaces the previous definitions, so indexes taken from them no longer apply. The new ones
    // follow the query's column order.
    Svuota();
    for (const db::FieldInfo &f : query.fields())
        Aggiungi(f.name, tipoDaCampo(f), dimensioneDaCampo(f));
}

// --- TStQXVCostanti ------------------------------------------------------------

int TStQXVCostanti::AggiungiDato(const QString &nome, uint8_t tipoCampo, uint16_t dimensione)
{
    // Each datum is allocated on its own, so a pointer obtained from Dato stays valid while more
    // are added, until Svuota.
    m_dati.push_back(std::make_unique<TStQXVDato>(TStQXVTipoDato{nome, tipoCampo, dimensione}));
    return int(m_dati.size()) - 1;
}

int TStQXVCostanti::AggiungiStringa(const QString &nome, uint16_t dimensione, const QString &testo)
{
    // The size goes into the definition before the text is set, because SetAsString cuts the text
    // by it.
    int i = AggiungiDato(nome, tipo::Stringa, dimensione);
    Dato(i)->SetAsString(testo);
    return i;
}

int TStQXVCostanti::AggiungiIntero(const QString &nome, int32_t valore)
{
    int i = AggiungiDato(nome, tipo::Intero, 0);
    Dato(i)->SetAsInteger(valore);
    return i;
}

int TStQXVCostanti::AggiungiFloat(const QString &nome, double valore)
{
    int i = AggiungiDato(nome, tipo::Float, 0);
    Dato(i)->SetAsFloat(valore);
    return i;
}

int TStQXVCostanti::AggiungiData(const QString &nome, double data)
{
    int i = AggiungiDato(nome, tipo::Data, 0);
    Dato(i)->SetAsDate(data);
    return i;
}

// --- rows and headers -----------------------------------------------------------

namespace {
// Exact, case-sensitive search, unlike TStQXVTabella::IndiceCampo. With duplicate names the first
// wins; a missing name gives null, which callers must test.
TStQXVDato *perNome(const std::vector<std::unique_ptr<TStQXVDato>> &dati, const QString &nome)
{
    for (const auto &d : dati)
        if (d->Definizione().Nome == nome)
            return d.get();
    return nullptr;
}
} // namespace

// Each datum takes its own copy of its definition, so later changes to the list do not affect rows
// already built.
TStQXVRiga::TStQXVRiga(const TStQXVListaTipiDati &definizioni)
{
    for (int i = 0; i < definizioni.Conta(); ++i)
        m_dati.push_back(std::make_unique<TStQXVDato>(definizioni.Definizione(i)));
}

TStQXVDato *TStQXVRiga::DatoPerNome(const QString &nome) const { return perNome(m_dati, nome); }

// Columns are matched by name, so their order does not matter. A column without a datum is
// skipped, and a datum without a column keeps its state.
void TStQXVRiga::CaricaDaQuery(const db::Query &query)
{
    const auto &fields = query.fields();
    for (int i = 0; i < int(fields.size()); ++i) {
        if (TStQXVDato *d = DatoPerNome(fields[size_t(i)].name))
            d->CaricaDaCampo(tipoDaCampo(fields[size_t(i)]), query.value(i));
    }
}

void TStQXVRighe::Aggiungi()
{
    // Without definitions a row is still created, holding no data.
    static const TStQXVListaTipiDati vuota;
    m_righe.push_back(std::make_unique<TStQXVRiga>(m_definizioni ? *m_definizioni : vuota));
    // The new row becomes the current one; CaricaDaQuery relies on this when it fills RigaCorrente
    // right after adding.
    m_cursore = int(m_righe.size()) - 1;
}

TStQXVRiga *TStQXVRighe::RigaCorrente()
{
    if (m_cursore < 0 || m_cursore >= int(m_righe.size()))
        return nullptr;
    auto &slot = m_righe[size_t(m_cursore)];
    if (!slot) {
        static const TStQXVListaTipiDati vuota;
        slot = std::make_unique<TStQXVRiga>(m_definizioni ? *m_definizioni : vuota);
    }
    return slot.get();
}

void TStQXVRighe::CaricaDaQuery(db::Query &query)
{
    Svuota();
    // Closing before opening starts the read again at the first record. After loading, the cursor
    // stands on the last row, so call Primo before walking the rows.
    query.close();
    query.open();
    while (!query.eof()) {
        Aggiungi();
        RigaCorrente()->CaricaDaQuery(query);
        query.next();
    }
}

// The variables are copied into data here, but the row definitions are kept as a pointer and read
// again for each row added, so that list must outlive the header.
TStQXVTestata::TStQXVTestata(TStQXVTestate *proprietario, const TStQXVListaTipiDati &variabili,
                             const TStQXVListaTipiDati *campi)
    : m_proprietario(proprietario), m_righe(campi)
{
    for (int i = 0; i < variabili.Conta(); ++i)
        m_variabili.push_back(std::make_unique<TStQXVDato>(variabili.Definizione(i)));
}

TStQXVDato *TStQXVTestata::DatoPerNome(const QString &nome) const { return perNome(m_variabili, nome); }

void TStQXVTestate::Aggiungi()
{
    static const TStQXVListaTipiDati vuota;
    m_testate.push_back(std::make_unique<TStQXVTestata>(this, m_variabili ? *m_variabili : vuota, m_campi));
    m_cursore = int(m_testate.size()) - 1;
}

// Moving to a header also puts its rows back at their first, so an inner loop over the rows can
// start at once. Successivo does the same.
void TStQXVTestate::Primo()
{
    m_cursore = 0;
    if (!Fine())
        m_testate[0]->Righe().Primo();
}

void TStQXVTestate::Successivo()
{
    ++m_cursore;
    if (!Fine())
        m_testate[size_t(m_cursore)]->Righe().Primo();
}

TStQXVTestata *TStQXVTestate::TestataCorrente() const
{
    if (m_cursore < 0 || Fine())
        return nullptr;
    return m_testate[size_t(m_cursore)].get();
}

// Counts rows across headers: those of the headers before the current one, plus the position
// inside it. With 3 rows in the first header and the cursor on row 2 of the second, the result is
// 3 + 2 = 5. Past the last header it is the total of all rows.
int TStQXVTestate::NumeroRigaCorrente() const
{
    if (m_testate.empty() || m_cursore < 0)
        return 0;
    int n = 0;
    int upto = std::min(m_cursore, int(m_testate.size()));
    for (int i = 0; i < upto; ++i)
        n += m_testate[size_t(i)]->Righe().Conta();
    if (TStQXVTestata *t = TestataCorrente())
        n += t->Righe().NumeroRigaCorrente();
    return n;
}

// --- TStQXVTabella ----------------------------------------------------------------

void TStQXVTabella::AggiungiCampo(const QString &nome, uint8_t tipoCampo, bool richiesto, uint16_t dimensione)
{
    m_campi.push_back(Campo{nome, tipoCampo, richiesto, dimensione});
    // A name looked up too early is remembered as -1, which the new field may make wrong.
    m_indici.clear();
    // Existing records grow by a null value, keeping every record as wide as the field list;
    // Valore and Post index records on that assumption.
    for (auto &r : m_record)
        r.resize(m_campi.size());
}

// Results are remembered under the spelling asked for, so "Nome" and "NOME" take two entries with
// the same index. Misses are remembered too. With duplicate field names the first wins.
int TStQXVTabella::IndiceCampo(const QString &nome) const
{
    const auto trovato = m_indici.constFind(nome);
    if (trovato != m_indici.constEnd())
        return trovato.value();
    int indice = -1;
    for (size_t i = 0; i < m_campi.size(); ++i)
        if (m_campi[i].Nome.compare(nome, Qt::CaseInsensitive) == 0) {
            indice = int(i);
            break;
        }
    m_indici.insert(nome, indice);
    return indice;
}

namespace {
// Two nulls match each other, and a null never matches a value. Other values are compared as whole
// numbers, so a range expects an integer key in the first field.
bool stessoValore(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toLongLong() == b.toLongLong();
}
} // namespace

// First visible record at or after the given position, that position included; the record count
// means there is none. Callers that step forward must therefore pass the current position plus 1.
int TStQXVTabella::trovaVisibile(int from) const
{
    for (int i = std::max(from, 0); i < int(m_record.size()); ++i)
        if (!m_range || m_campi.empty() || stessoValore(m_record[size_t(i)][0], m_valoreRange))
            return i;
    return int(m_record.size());
}

int TStQXVTabella::ContaVisibili() const
{
    int n = 0;
    for (int i = trovaVisibile(0); i < int(m_record.size()); i = trovaVisibile(i + 1))
        ++n;
    return n;
}

bool TStQXVTabella::HaRecordCorrente() const
{
    return m_cursore >= 0 && m_cursore < int(m_record.size());
}

void TStQXVTabella::Append()
{
    // Closes the previous record first; if a required field there is empty this throws and no
    // record is added.
    Post();
    m_record.emplace_back(m_campi.size());
    m_cursore = int(m_record.size()) - 1;
    // The state is set before the hook runs, so default values the hook writes through
    // ImpostaValore leave the record in insert state.
    m_stato = Stato::Inserimento;
    if (DopoInserimento)
        DopoInserimento(*this);
}

void TStQXVTabella::Edit()
{
    // A record being inserted stays in insert state, which Cancel needs in order to remove it.
    if (HaRecordCorrente() && m_stato == Stato::Consultazione)
        m_stato = Stato::Modifica;
}

// Values are written straight into the record, so posting only checks the required fields and ends
// the edit state. If the check throws, the state is unchanged and the caller can fill the field
// and post again, or cancel.
void TStQXVTabella::Post()
{
    if (m_stato == Stato::Consultazione)
        return;
    if (HaRecordCorrente()) {
        const auto &r = m_record[size_t(m_cursore)];
        for (size_t i = 0; i < m_campi.size(); ++i)
            if (m_campi[i].Richiesto && r[i].isNull())
                throw std::runtime_error(
                    QStringLiteral("Il campo \"%1\" deve avere un valore").arg(m_campi[i].Nome).toStdString());
    }
    m_stato = Stato::Consultazione;
}

void TStQXVTabella::Cancel()
{
    if (m_stato == Stato::Inserimento && HaRecordCorrente()) {
        m_record.erase(m_record.begin() + m_cursore);
        // The removed record was the last, so the cursor falls back to the one before it: with 3
        // records, cancelling index 2 leaves the cursor on 1. When none remain it becomes -1 and
        // Eof is true.
        m_cursore = std::min(m_cursore, int(m_record.size()) - 1);
    }
    m_stato = Stato::Consultazione;
}

void TStQXVTabella::First()
{
    Post();
    // With no visible record the cursor lands on the record count, which Eof reports as the end.
    m_cursore = trovaVisibile(0);
    if (m_cursore >= int(m_record.size()))
        m_cursore = int(m_record.size());
}

void TStQXVTabella::Next()
{
    Post();
    if (m_cursore < int(m_record.size()))
        m_cursore = trovaVisibile(m_cursore + 1);
}

bool TStQXVTabella::Eof() const { return m_cursore < 0 || m_cursore >= int(m_record.size()); }

void TStQXVTabella::ImpostaRange(const QVariant &valore)
{
    // Posts under the old range before switching, so a failed check leaves both the range and the
    // cursor as they were.
    Post();
    m_range = true;
    m_valoreRange = valore;
    First();
}

// The cursor does not move; call First to walk the whole table from its start.
void TStQXVTabella::CancellaRange()
{
    m_range = false;
    m_valoreRange = QVariant();
}

QVariant TStQXVTabella::Valore(int campo) const
{
    // Reading is lenient: no current record, or an index out of range, gives a null value. An
    // unknown name arrives as -1 and so reads as null, whereas ImpostaValore throws.
    if (!HaRecordCorrente() || campo < 0 || campo >= int(m_campi.size()))
        return QVariant();
    return m_record[size_t(m_cursore)][size_t(campo)];
}

QVariant TStQXVTabella::Valore(const QString &nome) const { return Valore(IndiceCampo(nome)); }

void TStQXVTabella::ImpostaValore(int campo, const QVariant &v)
{
    if (campo < 0 || campo >= int(m_campi.size()))
        throw std::runtime_error("Campo inesistente");
    if (!HaRecordCorrente())
        throw std::runtime_error("Nessun record corrente");
    // Writing to a posted record opens it for editing by itself, so Edit need not be called first.
    if (m_stato == Stato::Consultazione)
        m_stato = Stato::Modifica;
    QVariant val = v;
    const Campo &c = m_campi[size_t(campo)];
    // Only text fields with a declared size are cut; size 0 means no limit, and memo text is left
    // whole.
    if (!val.isNull() && c.Tipo == tipo::Stringa && c.Dimensione > 0)
        val = platform::primiCaratteri(val.toString(), c.Dimensione);
    m_record[size_t(m_cursore)][size_t(campo)] = val;
}

void TStQXVTabella::ImpostaValore(const QString &nome, const QVariant &v)
{
    int i = IndiceCampo(nome);
    if (i < 0)
        throw std::runtime_error(QStringLiteral("Campo \"%1\" inesistente").arg(nome).toStdString());
    ImpostaValore(i, v);
}

// --- TStQXVSommatorie ----------------------------------------------------------------

void TStQXVSommatorie::CaricaDaDataSet(const TStQXVTabella &tabella)
{
    m_somme.clear();
    for (int i = 0; i < tabella.ContaCampi(); ++i) {
        uint8_t t = tabella.CampoDef(i).Tipo;
        // Only these numeric types get a sum. A 64-bit integer field does not, as it is handled as
        // text.
        if (t == tipo::Intero || t == tipo::Float || t == tipo::SmallInt || t == tipo::BCD)
            m_somme.push_back(TStQXVSommatoria{tabella.CampoDef(i).Nome, 0, 0});
    }
}

void TStQXVSommatorie::AzzeraParziali()
{
    for (auto &s : m_somme)
        s.Parziale = 0;
}

void TStQXVSommatorie::AzzeraTutte()
{
    for (auto &s : m_somme)
        s.Parziale = s.Totale = 0;
}

// Adds the current record to both sums, so call it once per record. With values 10 and 20, then
// AzzeraParziali, then 5, Parziale is 5 and Totale 35.
void TStQXVSommatorie::Accumula(const TStQXVTabella &tabella)
{
    for (auto &s : m_somme) {
        double v = 0;
        // Looked up by name each time; a field absent from this table adds 0.
        int i = tabella.IndiceCampo(s.NomeCampo);
        if (i >= 0) {
            QVariant q = tabella.Valore(i);
            uint8_t t = tabella.CampoDef(i).Tipo;
            bool ok = true;
            if (!q.isNull()) {
                if (t == tipo::Intero || t == tipo::SmallInt)
                    v = double(q.toLongLong(&ok));
                else if (q.typeId() == qMetaTypeId<platform::Importo>())
                    v = q.value<platform::Importo>().toDouble(); // whether or not QVariant knows its conversions
                else
                    v = q.toDouble(&ok);
            }
            // A value that cannot be read as a number, or is not finite, counts as 0; a single NaN
            // would otherwise spoil the sums for all later records.
            if (!ok || !std::isfinite(v))
                v = 0;
        }
        s.Parziale += v;
        s.Totale += v;
    }
}

// --- TStQXVParametri ------------------------------------------------------------------

void TStQXVParametri::Azzera()
{
    // The constructor calls this too. A new parameter needs its line here, or a reused object
    // would carry the previous request's value into the next.
    Report.clear();
    Modalita = 0;
    DirectoryTemp.clear();
    MostraPrintDialog = false;
    MostraProgressBar = false;
    TitoloStampa.clear();
    MailIndirizzo.clear();
    MailOggetto.clear();
    MailCorpo.clear();
    UsaApplicativoMailDefault = false;
    Allegati.clear();
    FileTipo = 0;
    FileNome.clear();
    GeneraImplicitamente = false;
    MostraSubito = false;
}

} // namespace stampa

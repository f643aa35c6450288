#include "fiscal/ArchivioFiscale.h"

namespace fiscal {

namespace {

// An EXECUTE BLOCK that runs `statements` (through EXECUTE STATEMENT, so
// that columns not there yet do not stop its compilation) when `condition`
// holds.
QString passoSe(const QString &condition, const QStringList &statements)
{
    QString body;
    for (const QString &s : statements)
        body += QStringLiteral("    EXECUTE STATEMENT '%1';\n").arg(QString(s).replace("'", "''"));
    return QStringLiteral("EXECUTE BLOCK AS BEGIN\n  IF (%1) THEN BEGIN\n%2  END\nEND").arg(condition, body);
}

QString colonna(const char *nome)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'IVAMESI' "
                          "AND RDB$FIELD_NAME = '%1')")
        .arg(QLatin1String(nome));
}

session::ArchiveAddition inizioPerGiornoRitirato()
{
    session::ArchiveAddition a{session::ArchiveAddition::Kind::Constraint,
                               QStringLiteral("STGIORN"),
                               QStringLiteral("UQ_STGIORN_INIZIO"),
                               QStringLiteral("ALTER TABLE STGIORN DROP CONSTRAINT UQ_STGIORN_INIZIO"),
                               QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE "
                                              "RDB$CONSTRAINT_NAME = 'UQ_STGIORN_INIZIO'"),
                               QString(),
                               {}};
    a.withdrawn = true;
    return a;
}

} // namespace

QString ChiaveCompetenzaIva(const QString &alias)
{
    return QStringLiteral("%1TIPOREGISTROIVA || %1NREGISTROIVA || '/' || "
                          "LPAD(COALESCE(NULLIF(TRIM(%1ANNOCOMPLIQIVA), ''), EXTRACT(YEAR FROM %1DATAREGISTRAZIONE)), 4, '0') || "
                          "LPAD(COALESCE(NULLIF(TRIM(%1MESECOMPLIQIVA), ''), EXTRACT(MONTH FROM %1DATAREGISTRAZIONE)), 2, '0')")
        .arg(alias);
}

QString ValoreChiaveCompetenzaIva(QChar codiceRegistro, int numeroRegistro, int anno, int mese)
{
    return QString(codiceRegistro) + QString::number(numeroRegistro) + QLatin1Char('/') +
           QString::number(anno).rightJustified(4, QLatin1Char('0')) +
           QString::number(mese).rightJustified(2, QLatin1Char('0'));
}

// The settlement periods of archives made before they were kept as text:
// ANNO and MESE were numbers; they become the four- and two-digit texts that
// RIASSIVA holds ("2026", "09"), which the settlement compares and orders as
// text. The numbers are kept aside, copied zero-padded, then dropped.
session::ArchiveAddition conversioneIvaMesi()
{
    const QString annoTesto =
        QStringLiteral("EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                       "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'IVAMESI' AND R.RDB$FIELD_NAME = 'MESE' "
                       "AND F.RDB$FIELD_TYPE = 37)");
    const QString indice = QStringLiteral("EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IVAMESI_ANNOMESE')");
    const QString presenza = QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE %1 AND NOT %2 AND %3")
                                 .arg(annoTesto, colonna("MESE_NUMERO"), indice);
    return session::ArchiveAddition::conversion(
        "IVAMESI", "ANNO_MESE_TESTO", presenza,
        {
            passoSe(QStringLiteral("NOT %1 AND NOT %2 AND %3").arg(annoTesto, colonna("MESE_NUMERO"), indice),
                    {"DROP INDEX IVAMESI_ANNOMESE"}),
            passoSe(QStringLiteral("NOT %1 AND NOT %2").arg(annoTesto, colonna("MESE_NUMERO")),
                    {"ALTER TABLE IVAMESI ALTER COLUMN ANNO TO ANNO_NUMERO, ALTER COLUMN MESE TO MESE_NUMERO"}),
            passoSe(QStringLiteral("%1 AND NOT %2").arg(colonna("MESE_NUMERO"), colonna("MESE")),
                    {"ALTER TABLE IVAMESI ADD ANNO VARCHAR(4), ADD MESE VARCHAR(2)"}),
            passoSe(colonna("MESE_NUMERO"),
                    {"UPDATE IVAMESI SET ANNO = LPAD(CAST(ANNO_NUMERO AS VARCHAR(6)), 4, '0'), "
                     "MESE = LPAD(CAST(MESE_NUMERO AS VARCHAR(6)), 2, '0') WHERE ANNO IS NULL OR MESE IS NULL"}),
            passoSe(colonna("MESE_NUMERO"), {"ALTER TABLE IVAMESI DROP ANNO_NUMERO, DROP MESE_NUMERO"}),
            passoSe(QStringLiteral("NOT %1").arg(indice), {"CREATE INDEX IVAMESI_ANNOMESE ON IVAMESI (ANNO, MESE)"}),
        });
}

std::vector<session::ArchiveAddition> fiscalAdditions()
{
    using A = session::ArchiveAddition;
    return {
        A::column("CODIVA", "ESCLCOMUNICAZIVA", "SMALLINT DEFAULT 0"),
        A::column("CODIVA", "ESIGIBILITAIVA", "VARCHAR(1)"),
        A::generator("IDRIASSIVACOUNTER"),
        A::newTable("RIASSIVA",
                    "CREATE TABLE RIASSIVA ("
                    " ID INTEGER NOT NULL,"
                    " ANNO VARCHAR(4),"
                    " MESE VARCHAR(2),"
                    " TIPOREGISTRO VARCHAR(1),"
                    " NUMEROREGISTRO INTEGER,"
                    " CODICEIVA VARCHAR(10),"
                    " ALIQUOTA NUMERIC(9,4),"
                    " DESCRIZIONEIVA VARCHAR(31),"
                    " PERCINDETRAIBILITA NUMERIC(9,4),"
                    " IMPONIBILE NUMERIC(18,4),"
                    " IMPOSTA NUMERIC(18,4),"
                    " IMPOSTADETRAIBILE NUMERIC(18,4),"
                    " IMPOSTADETRAIBILEPERC NUMERIC(18,4),"
                    " DATAULTIMOAGGIORNAMENTO DATE,"
                    " LIQUIDAZIONEEFFETTUATA SMALLINT DEFAULT 0,"
                    " BLOCCO SMALLINT DEFAULT 0,"
                    " CONSTRAINT PK_RIASSIVA PRIMARY KEY (ID))"),
        A::index("RIASSIVA", "RIASSIVA_PERIODO",
                 "CREATE INDEX RIASSIVA_PERIODO ON RIASSIVA (ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO)"),
        // One row per register, period and VAT code, where the archive's
        // rows allow it: two users consolidating a period's first summary at
        // once would otherwise both store it.
        A::uniqueKey("RIASSIVA", "UQ_RIASSIVA_CODICE", {"ANNO", "MESE", "TIPOREGISTRO", "NUMEROREGISTRO", "CODICEIVA"}),
        A::generator("IDSTREGIVACOUNTER"),
        A::newTable("STREGIVA",
                    "CREATE TABLE STREGIVA ("
                    " ID INTEGER NOT NULL,"
                    " DATASTAMPA DATE,"
                    " ANNO VARCHAR(4),"
                    " MESE VARCHAR(2),"
                    " PERIODICITA VARCHAR(1),"
                    " CODICEREGISTRO VARCHAR(1),"
                    " NUMEROREGISTRO INTEGER,"
                    " NPRIMAPAGINA INTEGER,"
                    " NULTIMAPAGINA INTEGER,"
                    " CONSTRAINT PK_STREGIVA PRIMARY KEY (ID))"),
        A::index("STREGIVA", "STREGIVA_REGISTRO",
                 "CREATE INDEX STREGIVA_REGISTRO ON STREGIVA (CODICEREGISTRO, NUMEROREGISTRO, ANNO)"),
        // One definitive print per register and period, where the archive's
        // rows allow it: two users recording it at once would otherwise both
        // store it (the print's check reads only what is committed).
        A::uniqueKey("STREGIVA", "UQ_STREGIVA_PERIODO", {"CODICEREGISTRO", "NUMEROREGISTRO", "ANNO", "MESE", "PERIODICITA"}),
        A::generator("IDSTGIORNCOUNTER"),
        A::newTable("STGIORN",
                    "CREATE TABLE STGIORN ("
                    " ID INTEGER NOT NULL,"
                    " DATAINIZIALE DATE,"
                    " DATAFINALE DATE,"
                    " DATASTAMPA DATE,"
                    " NPRIMAPAGINA INTEGER,"
                    " NULTIMAPAGINA INTEGER,"
                    " NPRIMAREGISTRAZIONE INTEGER,"
                    " NULTIMAREGISTRAZIONE INTEGER,"
                    " NREGISTRAZIONEINIZIALE INTEGER,"
                    " NREGISTRAZIONEFINALE INTEGER,"
                    " CONSTRAINT PK_STGIORN PRIMARY KEY (ID))"),
        A::index("STGIORN", "STGIORN_DATAFINALE",
                 "CREATE DESCENDING INDEX STGIORN_DATAFINALE ON STGIORN (DATAFINALE)"),
        // The journal's registration numbers where a range begins and ends
        // in the middle of a day (NULL, as on the rows recorded before: the
        // whole day).
        A::column("STGIORN", "NREGISTRAZIONEINIZIALE", "INTEGER"),
        A::column("STGIORN", "NREGISTRAZIONEFINALE", "INTEGER"),
        // The key of one print per start day, of earlier versions: a print
        // that goes on from the middle of the day the last one ended on
        // starts on that day too.
        inizioPerGiornoRitirato(),
        // One definitive print of the journal book per start (day and
        // number), likewise.
        A::uniqueKey("STGIORN", "UQ_STGIORN_INIZIOREG", {"DATAINIZIALE", "NREGISTRAZIONEINIZIALE"}),
        A::column("CODIVA", "GESTIONEPLAFOND", "SMALLINT DEFAULT 0"),
        A::column("IVAMESI", "PRORATA", "NUMERIC(9,4)"),
        A::column("IVAMESI", "NUMEROPAGINABOLLATO", "INTEGER"),
        A::column("IVAMESI", "NUMEROULTIMAPAGINABOLLATO", "INTEGER"),
        A::column("IVAMESI", "STAMPADEFINITIVA", "SMALLINT"),
        A::column("IVAMESI", "DATASTAMPA", "DATE"),
        A::column("IVAMESI", "CREDITOPRECEDENTE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "ANNCREDPREC1", "VARCHAR(32)"),
        A::column("IVAMESI", "ANNCREDPREC2", "VARCHAR(32)"),
        A::column("IVAMESI", "IMPOSTAACREDITO", "NUMERIC(18,4)"),
        A::column("IVAMESI", "IMPOSTAACREDITOPRORATA", "NUMERIC(18,4)"),
        A::column("IVAMESI", "IMPOSTAADEBITO", "NUMERIC(18,4)"),
        A::column("IVAMESI", "ACCONTOIVADICEMBRE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "METODOCALCOLOACCONTOIVA", "SMALLINT"),
        A::column("IVAMESI", "RIMBORSORICHIESTO", "NUMERIC(18,4)"),
        A::column("IVAMESI", "ETICHETTARIMBORSO", "VARCHAR(30)"),
        A::column("IVAMESI", "NOTERIMBORSO", "VARCHAR(60)"),
        A::column("IVAMESI", "IMPORTOCOMPENSATO", "NUMERIC(18,4)"),
        A::column("IVAMESI", "NOTECOMPENSAZIONE", "VARCHAR(60)"),
        A::column("IVAMESI", "IVAESIGDIFFDETRAZIONE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "IVAESIGDIFFADDIZIONE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "FTFUORIMESEDETRAZIONE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "FTFUORIMESEADDIZIONE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "DISABRIPDATILIQPREC", "SMALLINT"),
        A::column("IVAMESI", "METTIINCOMPENSAZ", "SMALLINT"),
        A::column("IVAMESI", "USAIVAINCOMPENSAZ", "SMALLINT"),
        A::column("IVAMESI", "IMPOSTADAPAGARE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "IMPOSTADAPAGARREINT", "NUMERIC(18,4)"),
        A::column("IVAMESI", "PERCINTERESSI", "NUMERIC(9,4)"),
        A::column("IVAMESI", "DATAVERSAMENTO", "DATE"),
        A::column("IVAMESI", "BANCAVERSAMENTO", "VARCHAR(60)"),
        A::column("IVAMESI", "ABI", "VARCHAR(5)"),
        A::column("IVAMESI", "CAB", "VARCHAR(5)"),
        A::column("IVAMESI", "NUMEROCONTOFISCALE", "VARCHAR(12)"),
        A::column("IVAMESI", "PLAFONDDISPONIBINZIALE", "NUMERIC(18,4)"),
        A::column("IVAMESI", "PLAFONDUTILIZZATO", "NUMERIC(18,4)"),
        A::column("IVAMESI", "CONSOLIDAMENTO", "SMALLINT"),
        conversioneIvaMesi(),
        // One row per period, where the archive's rows allow it: two users
        // adding the same period at once would otherwise both store it.
        A::uniqueKey("IVAMESI", "UQ_IVAMESI_PERIODO", {"ANNO", "MESE"}),
        // The year-end closing log: when and by whom each closing was run.
        A::generator("IDLOGCHIUAPECONTCOUNTER"),
        A::column("LOGCHIUAPECONT", "DATAOPERAZIONE", "DATE"),
        A::column("LOGCHIUAPECONT", "OPERATORE", "INTEGER"),
        // The registrations each closing wrote, which its undo takes.
        A::newTable("LOGCHIUAPECONTREG",
                    "CREATE TABLE LOGCHIUAPECONTREG ("
                    " IDCHIUSURA INTEGER NOT NULL,"
                    " CODICEREGISTRAZIONE INTEGER NOT NULL,"
                    " CONSTRAINT PK_LOGCHIUAPECONTREG PRIMARY KEY (IDCHIUSURA, CODICEREGISTRAZIONE))"),
        // The journal-entry export.
        A::column("PNOTA", "INFO1", "VARCHAR(15)"),
        // The register's print of a month or quarter by competence.
        A::index("PNOTA", "PNOTA_COMPETENZAIVA",
                 QStringLiteral("CREATE INDEX PNOTA_COMPETENZAIVA ON PNOTA COMPUTED BY (%1)").arg(ChiaveCompetenzaIva(QString()))),
        A::generator("IDEXPORTPNOTA"),
        A::newTable("LOGEXPORTPNOTA",
                    "CREATE TABLE LOGEXPORTPNOTA ("
                    " IDEXPORT INTEGER NOT NULL,"
                    " NOMEFILEEXPORT VARCHAR(255),"
                    " DATAORAEXPORT TIMESTAMP,"
                    " OPERATORE INTEGER,"
                    " DATAINIZIORANGE DATE,"
                    " DATAFINERANGE DATE,"
                    " TOTALEREGISTRAZIONI INTEGER,"
                    " CONSTRAINT PK_LOGEXPORTPNOTA PRIMARY KEY (IDEXPORT))"),
        A::newTable("CAUSALIEXPORT",
                    "CREATE TABLE CAUSALIEXPORT ("
                    " CODICECAUSALE INTEGER NOT NULL,"
                    " TIPOMOVIMENTOZARPO VARCHAR(2),"
                    " EXPORTABILITATO SMALLINT,"
                    " CONSTRAINT PK_CAUSALIEXPORT PRIMARY KEY (CODICECAUSALE))"),
        A::newTable("PCONTIEXPORT",
                    "CREATE TABLE PCONTIEXPORT ("
                    " CONTOVELISCA VARCHAR(11) NOT NULL,"
                    " TIPOEXPORT SMALLINT NOT NULL,"
                    " CONTOEXPORT VARCHAR(30),"
                    " DESCRIZIONECONTOEXPORT VARCHAR(50),"
                    " CONSTRAINT PK_PCONTIEXPORT PRIMARY KEY (CONTOVELISCA, TIPOEXPORT))"),
    };
}

} // namespace fiscal

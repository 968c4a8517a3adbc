// The writer's pieces of B2F.dat: reading typed numbers, the digit masks, the file itself.
#include <locale.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "charset_names.h"
#include "conditions_file.h"
#include "number_text.h"

// Tests the helpers that build the conditions file without any window: number reading, mask
// formatting, the size checks, text encoding, the charset choice from the locale, and saving and
// deleting the file.
class TestConditionsFile : public QObject {
  Q_OBJECT

 private slots:
  void reads_leading_number_data();
  void reads_leading_number();
  void formats_with_mask_data();
  void formats_with_mask();
  void bounds_huge_exponents();
  void writes_default_lines();
  void refuses_oversized_values_data();
  void refuses_oversized_values();
  void encodes_name_in_locale_charset();
  void recognises_shift_jis_names();
  void takes_charset_from_environment();
  void saves_and_replaces_whole();
  void reports_failed_save();
  void deletes_ignoring_errors();
};

// Each row pins one rule of read_leading_number: blanks are skipped before the sign and between
// digits ("1 5" gives 15, "- 3" gives -3), a comma or a second point ends the number ("1,000,000"
// gives 1), an exponent marker with no digits after it is dropped ("1.5E" gives 1.5), and text
// with no leading digits gives 0 rather than an error.
void TestConditionsFile::reads_leading_number_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::newRow("plain") << "150" << 150.0;
  QTest::newRow("with unit") << "150 kV" << 150.0;
  QTest::newRow("thousands comma") << "1,000,000" << 1.0;
  QTest::newRow("letters") << "abc" << 0.0;
  QTest::newRow("empty") << "" << 0.0;
  QTest::newRow("blanks only") << "   " << 0.0;
  QTest::newRow("leading blanks and sign") << "  -2.5" << -2.5;
  QTest::newRow("plus sign") << "+7" << 7.0;
  QTest::newRow("blank after sign") << "- 3" << -3.0;
  QTest::newRow("blanks between digits") << "1 5" << 15.0;
  QTest::newRow("leading point") << ".5" << 0.5;
  QTest::newRow("trailing point") << "5." << 5.0;
  QTest::newRow("second point stops") << "1.2.3" << 1.2;
  QTest::newRow("exponent") << "1.5E2" << 150.0;
  QTest::newRow("lower-case negative exponent") << "25e-1" << 2.5;
  QTest::newRow("exponent without digits") << "1.5E" << 1.5;
  QTest::newRow("exponent sign without digits") << "1.5E+" << 1.5;
  QTest::newRow("exponent alone") << "E5" << 0.0;
  QTest::newRow("sign alone") << "-" << 0.0;
  // A second sign is not a digit, so "+-5" stops after the first sign and reads as 0, unlike "- 3"
  // where only a blank sits between sign and digit.
  QTest::newRow("double sign") << "+-5" << 0.0;
  QTest::newRow("leading zeros") << "0001000000." << 1e6;
  // Only ASCII digits count, so full-width digits read the same as letters.
  QTest::newRow("full-width digits are not digits") << QString::fromUtf8("１５０") << 0.0;
  // 1E400 is past the double range and must come back as infinity, not clamped to the largest
  // double, so the size checks further on can see it.
  QTest::newRow("beyond double") << "1E400" << std::numeric_limits<double>::infinity();
}

// Only the numeric value of the result is compared here; what else the returned number keeps from
// the text is exercised through formats_with_mask.
void TestConditionsFile::reads_leading_number() {
  QFETCH(QString, text);
  QFETCH(double, value);
  QCOMPARE(read_leading_number(text).value(), value);
}

// In each mask, the zeros before the point set a minimum count of integer digits, and those after
// it set the exact count of decimals; rounding is half away from zero on the decimal text as
// typed, so "150.05" gives 0150.1 even though 150.05 has no exact binary form.
void TestConditionsFile::formats_with_mask_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("mask");
  QTest::addColumn<QString>("written");
  QTest::newRow("voltage") << "150"
                           << "0000.0"
                           << "0150.0";
  QTest::newRow("voltage rounded down") << "150.04"
                                        << "0000.0"
                                        << "0150.0";
  QTest::newRow("half rounds up as typed") << "150.05"
                                           << "0000.0"
                                           << "0150.1";
  QTest::newRow("angle rounded") << "12.3456"
                                 << "00.000"
                                 << "12.346";
  QTest::newRow("half of the last decimal") << "0.0005"
                                            << "00.000"
                                            << "00.001";
  QTest::newRow("below half") << "0.00049"
                              << "00.000"
                              << "00.000";
  // 9999.96 rounds to 10000.0, and the carry widens the integer part past the mask's four digits
  // instead of wrapping.
  QTest::newRow("carry through nines") << "9999.96"
                                       << "0000.0"
                                       << "10000.0";
  QTest::newRow("digits beyond the mask") << "1234.5"
                                          << "0000.0"
                                          << "1234.5";
  QTest::newRow("negative") << "-2.5"
                            << "00.000"
                            << "-02.500";
  // Half away from zero holds for negatives too: -0.0005 becomes -00.001, with the sign placed
  // before the zero padding.
  QTest::newRow("negative half away from zero") << "-0.0005"
                                                << "00.000"
                                                << "-00.001";
  // A negative value that rounds to zero is written without a minus sign.
  QTest::newRow("negative rounding to zero") << "-0.0004"
                                             << "00.000"
                                             << "00.000";
  QTest::newRow("trailing point") << "1000000"
                                  << "0000000000."
                                  << "0001000000.";
  QTest::newRow("count rounded") << "1000000.5"
                                 << "0000000000."
                                 << "0001000001.";
  QTest::newRow("exponent") << "1.5E6"
                            << "0000000000."
                            << "0001500000.";
  // Unreadable text reads as 0 and is still written as a padded zero, not left out.
  QTest::newRow("zero") << "abc"
                        << "0000.0"
                        << "0000.0";
  // With eleven digits against a ten-digit mask, every digit is kept, because the mask sets only a
  // minimum.
  QTest::newRow("eleven digits") << "12345678901"
                                 << "0000000000."
                                 << "12345678901.";
}

void TestConditionsFile::formats_with_mask() {
  QFETCH(QString, text);
  QFETCH(QString, mask);
  QFETCH(QString, written);
  QCOMPARE(format_with_mask(read_leading_number(text), mask), written);
}

// 1E20 with mask "00.000" is written out as 21 integer digits. An exponent beyond the double range
// must still give output of bounded length (under 20000 characters), and a tiny one must round to
// the plain zero mask. Plain integers are accepted too, which is how the two-digit code lines are
// made.
void TestConditionsFile::bounds_huge_exponents() {
  // Every digit of a large number is written, and an absurd exponent cannot make it endless.
  QCOMPARE(format_with_mask(read_leading_number(u"1E20"), u"00.000"), QString("100000000000000000000.000"));
  QVERIFY(format_with_mask(read_leading_number(u"1E999999999999"), u"00.000").size() < 20000);
  QCOMPARE(format_with_mask(read_leading_number(u"1E-999999999999"), u"00.000"), QString("00.000"));
  QCOMPARE(format_with_mask(1, u"00"), QString("01"));
  QCOMPARE(format_with_mask(3, u"00"), QString("03"));
}

// Builds the record the window's defaults produce and checks all eleven CR LF lines byte for byte:
// seven masked numbers, the three codes through mask "00", then the results name.
void TestConditionsFile::writes_default_lines() {
  ConditionsRecord record;
  record.tube_voltage_kv = read_leading_number(u"150");
  record.target_angle_deg = read_leading_number(u"12");
  record.inherent_filtration_mm = read_leading_number(u"2.5");
  record.al_filter_mm = read_leading_number(u"2");
  record.cu_filter_mm = read_leading_number(u"0.2");
  record.field_diameter_cm = read_leading_number(u"10");
  record.photons_per_cm2 = read_leading_number(u"1000000");
  record.formula_code = 2;
  record.rectification_code = 1;
  record.phantom_code = 1;
  record.results_file_name = "run1.csv";
  QCOMPARE(conditions_file_bytes(record, TextCharset::Utf8),
           QByteArray("0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n0001000000.\r\n02\r\n01\r\n01\r\n"
                      "run1.csv\r\n"));
  // The name line is written as it is, blanks and all.
  record.results_file_name = QString::fromUtf8(" 結果 1 .csv");
  QVERIFY(conditions_file_bytes(record, TextCharset::ShiftJis).endsWith("\r\n01\r\n \x8c\x8b\x89\xca 1 .csv\r\n"));
}

// Two different messages are expected. A value past single-precision range (about 3.4e38) gives
// the "value too large" message for its own field. Photons per cm² times the area of the 10 cm
// field (about 78.5 cm²) that gives too many histories gives the other one. For example, 1e38
// times 78.5 is about 7.9e39, and 1.15e14 times 78.5 is about 9.03e15, which is past 2^53 (about
// 9.007e15); 1.14e14 gives about 8.95e15 and passes.
void TestConditionsFile::refuses_oversized_values_data() {
  QTest::addColumn<int>("field");  // 0 .. 6: line 1 .. 7
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");
  // An empty string means no message is expected.
  const QString fine;
  QTest::newRow("the defaults") << 6 << "1000000" << fine;
  QTest::newRow("fluence 1e38 over the 10 cm field") << 6 << "1e38" << QString(" 入射光子数が多すぎます ");
  QTest::newRow("fluence beyond single precision") << 6 << "1e39" << QString(" 入射光子数の値が大きすぎます ");
  QTest::newRow("fluence beyond double precision") << 6 << "1e400" << QString(" 入射光子数の値が大きすぎます ");
  QTest::newRow("fluence just within 2^53 histories") << 6 << "1.14e14" << fine;
  QTest::newRow("fluence just beyond 2^53 histories") << 6 << "1.15e14" << QString(" 入射光子数が多すぎます ");
  QTest::newRow("negative fluence beyond single precision")
      << 6 << "-1e39" << QString(" 入射光子数の値が大きすぎます ");
  // A zero field diameter has no area, so the default fluence gives no history count to refuse.
  QTest::newRow("no field") << 5 << "0" << fine;
  QTest::newRow("angle beyond single precision") << 1 << "4e38" << QString(" ターゲット角度の値が大きすぎます ");
  QTest::newRow("aluminium filter -1e50") << 3 << "-1e50" << QString(" Al フィルタの値が大きすぎます ");
  QTest::newRow("copper filter 1e9999") << 4 << "1e9999" << QString(" Cu フィルタの値が大きすぎます ");
  QTest::newRow("voltage -1e999") << 0 << "-1e999" << QString(" 管電圧の値が大きすぎます ");
  // 3e38 is still below the single-precision maximum, while the 4e38 angle row is above it.
  QTest::newRow("inherent filtration 3e38 still a number") << 2 << "3e38" << fine;
}

void TestConditionsFile::refuses_oversized_values() {
  QFETCH(int, field);
  QFETCH(QString, text);
  QFETCH(QString, message);
  ConditionsRecord record;
  TypedNumber* numbers[] = {&record.tube_voltage_kv, &record.target_angle_deg, &record.inherent_filtration_mm,
                            &record.al_filter_mm,    &record.cu_filter_mm,     &record.field_diameter_cm,
                            &record.photons_per_cm2};
  const char* defaults[] = {"150", "12", "2.5", "2", "0.2", "10", "1000000"};
  // Every field starts from the window's default text, so only the field under test can produce a
  // message.
  for (int i = 0; i < 7; ++i) *numbers[i] = read_leading_number(QString::fromLatin1(defaults[i]));
  *numbers[field] = read_leading_number(text);
  record.results_file_name = "run1.csv";
  QCOMPARE(oversized_value_message(record), message);
}

// With UTF-8 the bytes equal QString::toUtf8. Shift-JIS bytes are compared literally, and the
// half-width katakana becomes a single byte.
void TestConditionsFile::encodes_name_in_locale_charset() {
  const QString name = QString::fromUtf8("結果ｱ-run.csv");
  QCOMPARE(encode_text(name, TextCharset::Utf8), name.toUtf8());
  QCOMPARE(encode_text(name, TextCharset::ShiftJis), QByteArray("\x8c\x8b\x89\xca\xb1-run.csv"));
  // A character Shift-JIS lacks becomes one '?', the characters around it stay whole.
  QCOMPARE(encode_text(QString::fromUtf8("a😀結"), TextCharset::ShiftJis), QByteArray("a?\x8c\x8b"));
  // A Greek letter has a Shift-JIS form but a Hangul syllable does not, so only the second is
  // replaced.
  QCOMPARE(encode_text(QString::fromUtf8("Ω한"), TextCharset::ShiftJis), QByteArray("\x83\xb6?"));
}

// Several spellings and cases of the Shift-JIS codeset name are accepted. UTF-8, plain ASCII,
// another Japanese encoding and the empty name are not.
void TestConditionsFile::recognises_shift_jis_names() {
  for (const char* name : {"SHIFT_JIS", "Shift_JIS", "SJIS", "CP932", "WINDOWS-31J"})
    QVERIFY2(drevik::common::is_shift_jis_codeset(name), name);
  for (const char* name : {"UTF-8", "ANSI_X3.4-1968", "EUC-JP", ""})
    QVERIFY2(!drevik::common::is_shift_jis_codeset(name), name);
}

// Both "C" and "C.UTF-8" map to UTF-8, so the plain C locale does not lead to Shift-JIS output.
void TestConditionsFile::takes_charset_from_environment() {
  const QByteArray saved = qgetenv("LC_ALL");
  qputenv("LC_ALL", "C");
  QCOMPARE(locale_text_charset(), TextCharset::Utf8);
  qputenv("LC_ALL", "C.UTF-8");
  QCOMPARE(locale_text_charset(), TextCharset::Utf8);
  qputenv("LC_ALL", "ja_JP.SJIS");
  // Checks whether the Shift-JIS locale is installed by opening it from the environment; the
  // Shift-JIS case is asserted only when it is.
  locale_t shift_jis = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (shift_jis != static_cast<locale_t>(nullptr)) {
    freelocale(shift_jis);
    QCOMPARE(locale_text_charset(), TextCharset::ShiftJis);
  }
  // LC_ALL is restored before any skip, because QSKIP returns from this function and later tests
  // would otherwise run under the changed locale.
  if (saved.isNull()) {
    qunsetenv("LC_ALL");
  } else {
    qputenv("LC_ALL", saved);
  }
  if (shift_jis == static_cast<locale_t>(nullptr)) QSKIP("the ja_JP.SJIS locale is not installed here");
}

// The second save is shorter than the first, so stray leftover bytes would show if the file were
// overwritten in place instead of replaced whole.
void TestConditionsFile::saves_and_replaces_whole() {
  QTemporaryDir folder;
  const QString path = folder.filePath("B2F.dat");
  QString error;
  QVERIFY(save_conditions_file(path, "first\r\nfile\r\n", &error));
  QVERIFY(save_conditions_file(path, "second\r\n", &error));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("second\r\n"));
  // Nothing but the file itself is left in the folder.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"B2F.dat"});
}

// A missing parent folder must fail with a non-empty error text rather than create the folder.
void TestConditionsFile::reports_failed_save() {
  QTemporaryDir folder;
  QString error;
  QVERIFY(!save_conditions_file(folder.filePath("missing/B2F.dat"), "x\r\n", &error));
  QVERIFY(!error.isEmpty());
  // A folder standing where the file should be is not replaced.
  QVERIFY(QDir(folder.path()).mkdir("B2F.dat"));
  error.clear();
  QVERIFY(!save_conditions_file(folder.filePath("B2F.dat"), "x\r\n", &error));
  QVERIFY(!error.isEmpty());
  QVERIFY(QFileInfo(folder.filePath("B2F.dat")).isDir());
}

// Deleting reports nothing in all three cases: a missing file, an existing file, and a path whose
// folder does not exist. Only the second has any effect.
void TestConditionsFile::deletes_ignoring_errors() {
  QTemporaryDir folder;
  const QString path = folder.filePath("B2F.dat");
  delete_conditions_file(path);  // missing: nothing happens
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  delete_conditions_file(path);
  QVERIFY(!QFile::exists(path));
  delete_conditions_file(folder.filePath("no/such/folder/B2F.dat"));
}

// Nothing here needs widgets, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestConditionsFile)
#include "test_conditions_file.moc"

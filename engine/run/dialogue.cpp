/*
 * Builds each block of the console dialogue as UTF-8 lines in the console's language, through the
 * `_` lookup and the `printed` formatting. Three helpers set the layout that every builder shares:
 * a text line starts with one blank, a blank line holds two blanks, and a list item is indented
 * further behind an asterisk. Names of files arrive in the console's character set and are
 * converted to UTF-8 before they are shown. The builders keep no state, so the driver can call
 * them in any order.
 */
#include "run/dialogue.h"

#include "foundation/fixed_format.h"
#include "foundation/text_escape.h"
#include "run/messages.h"

namespace drevik {

namespace {

// A text line: one blank, then the text.
std::string text_line(const std::string& text) { return " " + text; }

// A blank line of the dialogue (a line holding two blanks).
std::string blank_line() { return text_line(" "); }

// A line of the list of conditions: "     * " and the text.
std::string item_line(const std::string& text) { return text_line("    * " + text); }

// Each field goes through format_integer with width 2, joined by colons.
std::string time_text(const ClockTime& time) {
  return format_integer(time.hour, 2) + ":" + format_integer(time.minute, 2) + ":" + format_integer(time.second, 2);
}

}  // namespace

Lines banner_lines() {
  return {blank_line(),
          text_line(std::string("  ") + _("----- モンテカルロシミュレーション -----")),
          text_line(std::string("  ") + _("ファントム中におけるＸ線スペクトルの計測")),
          blank_line(),
          item_line(_("ファントムサイズ：60cmφ×30cm厚")),
          item_line(_("線源‐表面間距離  SSD = 70cm  一定")),
          item_line(_("カウンタ：線束中心軸に設定した 1 cmφの球")),
          item_line(_("測定深：0, 2，5，10，15, 20 cm")),
          blank_line()};
}

Lines echo_lines(const RunConditions& c) {
  // Code 1 selects constant voltage and code 2 three-phase 12-peak. Any other code, including an
  // unexpected one, falls through to single-phase full-wave.
  const char* rectification = c.rectification_code == 1   ? _("高電圧整流方式：定電圧")
                              : c.rectification_code == 2 ? _("高電圧整流方式：三相12ピーク")
                                                          : _("高電圧整流方式：単相全波");
  // Only code 1 selects the Birch formula; every other code is shown as the Tucker formula.
  const char* formula =
      c.formula_code == 1 ? _("入射Ｘ線スペクトル：Birch 式による") : _("入射Ｘ線スペクトル：Tucker 式による");
  // Only code 1 is water; every other code is shown as ICRU soft tissue.
  const char* phantom = c.phantom_code == 1 ? _("ファントム物質：水") : _("ファントム物質：ICRU 軟部組織");
  return {
      text_line(std::string("  ") + _("---  照射条件  ---")),
      blank_line(),
      item_line(printed(_("管電圧 = %s [kV]"), format_fixed(c.tube_voltage_kv, 6, 1).c_str())),
      item_line(rectification),
      item_line(printed(_("ターゲット角 = %s [deg]"), format_fixed(c.target_angle_deg, 6, 1).c_str())),
      item_line(printed(_("固有ろ過 = %s [mmAl eq.]"), format_fixed(c.inherent_filtration_mm, 6, 3).c_str())),
      item_line(printed(_("付加フィルタ Al = %s [mm]"), format_fixed(c.al_filter_mm, 6, 3).c_str())),
      item_line(printed(_("付加フィルタ Cu = %s [mm]"), format_fixed(c.cu_filter_mm, 6, 3).c_str())),
      item_line(printed(_("照射野直径 = %s [cm]"), format_fixed(c.field_diameter_cm, 6, 1).c_str())),
      item_line(printed(_("入射光子数 = %s [/cm2]"), format_fixed(c.photons_per_cm2, 11, 0).c_str())),
      item_line(formula),
      item_line(phantom),
  };
}

Lines spectrum_file_lines(const RunConditions& used, Charset charset) {
  // An empty name means the tube model supplies the spectrum, so nothing is added.
  if (used.spectrum_file.empty()) return {};
  // The name is converted from the console's character set and escaped before it reaches the
  // terminal.
  const std::string file = escaped_for_terminal(charset_to_utf8(used.spectrum_file, charset));
  return {blank_line(), item_line(printed(_("入射Ｘ線スペクトル：ファイル %s による"), file.c_str())),
          text_line("      " +
                    printed(_("(最高エネルギー %s [keV]；管電圧・ターゲット角・ろ過・整流方式・計算式は使いません)"),
                            format_fixed(used.tube_voltage_kv, 6, 1).c_str()))};
}

Lines notice_lines() {
  return {blank_line(),
          blank_line(),
          text_line(std::string("  ") + _("---  計算には長時間を要する場合があります  ---")),
          text_line(std::string("         ") + _("計算開始後を計算を中止するには")),
          text_line(std::string("         ") + _("Ctrl+C を押して下さい")),
          blank_line(),
          text_line(std::string("  ") + _("---  Enter キーを押すと計算が開始されます  ---"))};
}

Lines start_time_lines(const ClockTime& start) {
  return {blank_line(), blank_line(), text_line(" " + printed(_("計算開始時刻 =%s"), time_text(start).c_str()))};
}

Lines end_time_lines(const ClockTime& end) {
  return {blank_line(), text_line(" " + printed(_("計算終了時刻 =%s"), time_text(end).c_str()))};
}

std::string saved_line(const std::string& shown_name) {
  return " " + printed(_("---  計算結果は %s に保存しました ---"), shown_name.c_str());
}

Lines final_lines(const RunConditions& conditions, Charset charset) {
  // A20: the first 20 bytes of the name in the console's character set, never half a character.
  constexpr int kShownNameBytes = 20;
  // The view spans the whole stored name field, including any trailing blanks, so the byte
  // counting below works on the field's bytes and not on a trimmed string.
  const std::string_view name(conditions.results_file_name.data(), conditions.results_file_name.size());
  // For a multibyte character that straddles byte 20, whole_character_prefix stops before it. The
  // kept prefix can then be shorter than 20 bytes, and format_text fits it back to the 20-byte
  // field.
  const std::size_t kept = whole_character_prefix(name, kShownNameBytes, charset);
  const std::string shown = charset_to_utf8(format_text(name.substr(0, kept), kShownNameBytes), charset);
  return {blank_line(), saved_line(shown), blank_line(), blank_line(),
          text_line(std::string(" ") + _("---  Enter キーを押してください  ---"))};
}

Lines cut_name_lines(const RunConditions& conditions, Charset charset) {
  if (!conditions.results_file_name_cut) return {};
  const std::string_view name(conditions.results_file_name.data(), conditions.results_file_name.size());
  // Trailing blanks are dropped. If the field holds only blanks, find_last_not_of returns npos,
  // npos + 1 wraps to 0, and the shown name is empty.
  const std::string kept = charset_to_utf8(name.substr(0, name.find_last_not_of(' ') + 1), charset);
  return {blank_line(),
          text_line(" " + printed(_("*** 注意：結果ファイル名が 30 バイトを超えるため \"%s\" に切り詰めます"),
                                  kept.c_str()))};
}

std::string stop_line() { return _("Stop - Program terminated."); }

}  // namespace drevik

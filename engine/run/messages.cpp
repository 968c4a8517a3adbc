#include "run/messages.h"

#include <libintl.h>

#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/program_folders.h"

#ifndef DREVIK_INSTALL_LOCALE_DIR
#define DREVIK_INSTALL_LOCALE_DIR ""
#endif

namespace drevik {

namespace {

namespace fs = std::filesystem;

// Chosen once before the run starts; sweep rows read it from their threads.
std::atomic<Language> chosen_language{Language::japanese};

// The first locale folder that holds the English catalogue; empty when none does.
fs::path english_catalogue_folder() {
  std::vector<fs::path> folders;
  if (const fs::path share = share_folder_beside_program(); !share.empty()) folders.push_back(share / "locale");
  if (std::strlen(DREVIK_INSTALL_LOCALE_DIR) > 0) folders.emplace_back(DREVIK_INSTALL_LOCALE_DIR);
  const fs::path catalogue = fs::path("en") / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
  for (const fs::path& folder : folders) {
    std::error_code error;
    if (fs::is_regular_file(folder / catalogue, error)) return folder;
  }
  return {};
}

bool is_c_locale(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

bool use_language(Language language) {
  if (language == Language::japanese) {
    chosen_language = Language::japanese;
    return true;
  }
  const fs::path folder = english_catalogue_folder();
  if (folder.empty()) return false;
  // gettext reads LANGUAGE before the locale's own language, except under the C locale.
  if (setenv("LANGUAGE", "en", 1) != 0) return false;
  if (is_c_locale(std::setlocale(LC_MESSAGES, nullptr)) && std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
    return false;
  }
  if (bindtextdomain(kTextDomain, folder.c_str()) == nullptr ||
      bind_textdomain_codeset(kTextDomain, "UTF-8") == nullptr) {
    return false;
  }
  // The banner's title stands for the catalogue: translated, it is in use.
  const char* probe = "----- モンテカルロシミュレーション -----";
  if (dgettext(kTextDomain, probe) == probe) return false;
  chosen_language = Language::english;
  return true;
}

Language console_language() { return chosen_language; }

const char* _(const char* japanese) {
  return chosen_language == Language::english ? dgettext(kTextDomain, japanese) : japanese;
}

std::string printed(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text;
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace drevik

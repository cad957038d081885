// fuzz_seeds <folder>: writes each target's small starting corpus into
// <folder>/<target>/, the same bytes on every run, with the program's own
// writers where it has one (settings, frequency and index files, the list
// files) and bench/corpusgen for text.
#include "corpus_generator.h"
#include "forms/patterns_editor.h"
#include "forms/sentence_options.h"
#include "foundation/chartables.h"
#include "foundation/config_file.h"
#include "foundation/program_state.h"
#include "foundation/hash_strings.h"
#include "foundation/indexed_stream.h"
#include "foundation/settings.h"
#include "foundation/stop_list.h"
#include "foundation/utils.h"
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
fs::path out;

void put(const std::string& target, const std::string& name, const std::string& bytes)
{
  fs::create_directories(out / target);
  FILE* f = std::fopen((out / target / name).c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    fuzz::fail("cannot write seed " + target + "/" + name);
}

std::string join(const std::vector<std::string>& pieces)
{
  std::string s;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i)
      s += fuzz::TInput::Separator;
    s += pieces[i];
  }
  return s;
}

std::string text(uint64_t size, uint64_t seed, bool tags = false, int pos = 0)
{
  corpusgen::Options o;
  o.size = size;
  o.seed = seed;
  o.vocabularySize = 200;
  o.markupTags = tags;
  o.posStyle = pos;
  return corpusgen::generateToString(o);
}

std::vector<std::string> words(size_t n, uint64_t seed)
{
  corpusgen::Options o;
  o.seed = seed;
  o.vocabularySize = 200;
  std::vector<std::string> v = corpusgen::vocabulary(o);
  v.resize(std::min(n, v.size()));
  return v;
}

void settings()
{
  const std::string scratch = fuzz::privateFolder() + "seed.ini";
  fuzz::resetState();
  fuzz::registerSettingsAreas();
  URLHistory = {"http://host.test/a.txt", "ftp://user:pw@host.test:2121/b.txt"};
  SentDelimitersExcepts = {"Mr", "Dr", "e.g"};
  ConcordSettings.MetaTags = {{"NOUN", {"nn", "nns"}}, {"VERB", {"vb", "vbd"}}};
  ConcordSettings.wTagStarts = {"<w ", "<"};
  GlobalStopList.SetWords({"the", "a", "of"});
  WriteConfig(scratch);
  put("ini_workspace", "settings.ini", fuzz::readWholeFile(scratch));
  put("ini_workspace", "workspace.qws",
      fuzz::readWholeFile(scratch) +
          "[Corpus files]\r\nFileCount=3\r\nFile0=a.txt\r\nFile1=\r\nFile2=http://host.test/c.txt\r\n"
          "File flagsCount=3\r\nFile flags0=L.K1 P.K1 T.K3 W.42 \r\nFile flags1=\r\n"
          "File flags2=U.G7H8 L.../x T.BAD \r\n"
          "[Batch patterns]\r\nPatternsCount=2\r\nPatterns0=cat, dog\r\nPatterns1=a*\r\n"
          "GrepPatternsCount=1\r\nGrepPatterns0=^the\r\nTagsPatternsCount=1\r\nTagsPatterns0=*&nn\r\n");
  put("ini_workspace", "tracked.qws",
      "[Tag Settings]\r\nWatchedNamesCount=2\r\nWatchedNames0=b\r\nWatchedNames1=c\r\n"
      "[Watched.b]\r\nTagStart=<b>\r\nTagStop=</b>\r\n[Watched.c]\r\nTagStart=<c\r\nTagStop=>\r\n"
      "[Corpus files]\r\nFileCount=2\r\nFile0=a.txt\r\nFile1=b.txt\r\n"
      "File flags0=L.K3 P.K1 T.K1 W.7 \r\nFile flags1=L.K1 P.K3 T.K3 W.x \r\n");
  put("ini_workspace", "small.ini", "[GeneralConfiguration]\nSaveOnExit=1\r\n[URLHistory]\rURLsCount=1\rURLs0=x\r\n");
}

void frequencyFiles()
{
  fuzz::resetState();
  const std::string scratch = fuzz::privateFolder() + "seed.frq";
  THashStrings table(4096, LanguageId);
  for (const std::string& w : words(40, 3))
    table.AddCount(w, int32_t(w.size() * 7));
  table.AddCount(std::string(300, 'x'), 2);
  table.SaveToFile(scratch);
  put("freq_file", "words.frq", fuzz::readWholeFile(scratch));
  THashStrings empty(4096, LanguageId);
  empty.SaveToFile(scratch);
  put("freq_file", "empty.frq", fuzz::readWholeFile(scratch));
}

void indexFiles()
{
  fuzz::resetState();
  for (int columns : {1, 3, 2049}) {
    const std::string name = fuzz::privateFolder() + "seed" + std::to_string(columns) + ".tmp";
    const std::string saved = fuzz::privateFolder() + "saved" + std::to_string(columns) + ".tmp";
    {
      auto index = TIndexedStream::Create(name, columns);
      std::vector<int32_t> row(size_t(columns), 0);
      const int rows = columns > 100 ? 2 : 700;
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
          row[size_t(c)] = r * 10 + c;
        index->AddRow(row.data());
      }
      index->SaveIndex(saved);
    }
    put("index_header", "columns" + std::to_string(columns),
        join({fuzz::readWholeFile(IndexHeaderFileName(saved)), fuzz::readWholeFile(saved)}));
  }
}

void listFiles()
{
  fuzz::resetState();
  const std::string scratch = fuzz::privateFolder() + "seed.txt";
  WriteStopListFile(scratch, words(30, 5));
  put("stop_list", "words.txt", fuzz::readWholeFile(scratch));
  put("stop_list", "mixed.txt", "the\r\nA\nof\r\rÉté\r\n\r\n  blank  \n");
  WriteSentExceptsFile(scratch, {"Mr", "Dr", "e.g", "U.S.A", "etc"});
  put("sent_excepts", "excepts.txt", fuzz::readWholeFile(scratch));
  put("sent_excepts", "mixed.txt", "Mr\rDr\n\r\nSt!\r\n?");
  SavePatternsFile(scratch, {"cat, dog ,  bird", "a*b%c?d", "the @ cat", "word&nn, *&vb*", "", ",lead"});
  for (char mode : {'\0', '\1', '\2'})
    put("patterns_file", std::string("mode") + char('0' + mode) + ".txt",
        std::string(1, mode) + fuzz::readWholeFile(scratch));
  put("patterns_file", "regex.txt", std::string(1, '\1') + "^the\r\n(a|b)+c\r\n[[:alpha:]]{2,3}\r\n\\(x");
}

void regexSeeds()
{
  const std::vector<std::pair<std::string, std::string>> table = {
      {"a|b", "xxaxb"},
      {"(ab)*c", "ababcabc"},
      {"[0-9]+", "abc 123 de 45"},
      {"^the", "the cat\nthe dog"},
      {"(a)\\1", "aa ab aa"},
      {"x{2,3}", "xxxxxxx"},
      {"\\<cat\\>", "cat concat cat."},
      {"(a|ab)(c|bcd)(d*)", "abcd"},
      {"[[:alpha:]]+[[:digit:]]", "ab1 c2"},
      {"((((a))))*", "aaaa"},
      {"a**", "aaa"},
      {"(", ""},
      {"a{2,1}", "a{2,1}"},
      {"ba{2,}*c", "baac bac"},
      {"\\`a.*b\\'", "a\0b"},
  };
  // Seed i has the options byte i.
  int i = 0;
  for (const auto& [pattern, subject] : table) {
    put("regex", "r" + std::to_string(i), join({std::string(1, char(i)), "", pattern, subject}));
    ++i;
  }
  put("regex", "equal", join({"\x01", "aA", "a+", "aAaA bA"}));
  // Double-byte code pages (the options byte's top bits): trail bytes that
  // are operators, backslashes, letters and lead bytes.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"\x95\x5C", "\x95\x5C\x8E\xA6 \x83\x5C\x95\x5C"},          // 932: 表 表示 ソ表
      {"[\x95\x5C\x83\x5C]+", "A\x95\x5C\x83\x5C\\|"},          // [表ソ]+
      {"[\x83\x41-\x83\x45]", "\x83\x41\x83\x61\x83\x45"},      // [ア-ウ] over ア ヂ ウ
      {".\x93\x73", "\x8B\x9E\x93\x73 \x8E\xF1\x93\x73"},       // .都
      {"(.)\\1", "\x82\x82 \x8E\x9A\x8E\x9A"},                   // (.)\1 over ｂ 字字
      {"\\<\\w+\\>", "\x95\x5C\x83\x5C a\x83\x7C"},
  };
  for (size_t k = 0; k < pairs.size(); ++k)
    put("regex", "dbcs" + std::to_string(k),
        join({std::string(1, char(0x80 | (k & 1))), "", pairs[k].first, pairs[k].second}));
  put("regex", "dbcs936", join({"\xA0", "", "[\x81\x5C\x81\x7C].", "\\\x81\x7C\x81\x5C\x81\x40"}));
  put("regex", "dbcs949", join({"\xC1", "", "\x81\x41", "\x81\x61\x81\x41"}));
  put("regex", "dbcs950", join({"\xE0", "", "\\w\\>", "\xB3\x5C\xA6\x68 \xA6\xA8\xA5\x5C"}));
}

void searchSeeds()
{
  const std::string prose = text(600, 7, true);
  const std::string tagged = text(600, 8, false, 1);
  put("search_pattern", "text", join({std::string("\0\0\0\0", 4), "the *", prose}));
  put("search_pattern", "gap", join({std::string("\x02\x01\x03\0", 4), "the @ of", prose}));
  put("search_pattern", "open", join({std::string("\0\0\0\0", 4), "a @@ the", prose}));
  put("search_pattern", "tag", join({std::string("\x01\0\0\x01", 4), "*&nn* the&*", tagged}));
  put("search_pattern", "meta", join({std::string("\x11\0\0\x01", 4), "NOUN", "vbz", "*&NOUN", tagged}));
  put("search_pattern", "chars",
      join({std::string("\x04\x01\x02\x03\x04\x05\x06\x07\x08\x01\x02\x00", 12), "t% ?he", prose}));
}

void netSeeds()
{
  put("http_reply", "length", std::string(1, '\x05') +
                                  "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain\r\n\r\nhello world");
  put("http_reply", "chunked", std::string(1, '\x07') +
                                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\nafter");
  put("http_reply", "redirect", std::string(1, '\x01') +
                                    "HTTP/1.0 302 Found\r\nLocation: ../other/./x.txt?y#frag\r\nContent-Length: 0\r\n\r\n");
  put("http_reply", "lf", std::string(1, '\x03') + "HTTP/1.1 200\nTransfer-Encoding: chunked\n\n3\nabc\n0\n\n");
  put("http_reply", "bad", std::string(1, '\x09') + "HTTP/1.1 100 Continue\r\n\r\nZZ\r\n");
  put("ftp_reply", "exchange",
      "220-Welcome\r\n220-second line\r\n220 ready\r\n331 Password required\r\n230 Logged in\r\n"
      "200 Type set to I\r\n200 PORT ok\r\n213 1234\r\n"
      "150 Opening BINARY mode data connection for a.txt (1234 bytes)\r\n226 Transfer complete\r\n");
  put("ftp_reply", "odd", "125 Data connection already open\n150 Opening data connection (binary mode)\r\n-x\r\n12\r\n");
  put("parse_url", "http", "http://host.test/a/b.txt");
  put("parse_url", "ftp", "ftp://user:pass@host.test:2121/dir/file.txt");
  put("parse_url", "hex", "HTTP://host.test:0x50/");
  put("parse_url", "resolve", join({"http://a.test/b/c/d;p?q", "../../g?y#s"}));
  put("parse_url", "blank", " http://host.test/a b ");
}

void wordLists()
{
  std::string list = "Corpus Frequency List (1000 words)\r\n\r\n";
  int count = 90;
  for (const std::string& w : words(20, 9)) {
    char line[64];
    std::snprintf(line, sizeof line, "%10d: %7.4f%% ", count, count / 10.0);
    list += line + w + "\r\n";
    count -= 4;
  }
  put("wordlist_compare", "window", std::string("\x01\x10\0\0\0", 5) + list);
  put("wordlist_compare", "batch",
      std::string("\x01\x05\0\0\0", 5) + "Batch Frequency Data - Alphabetical Order\r\nx\r\n3 apple\r\n2 pear\r\n");
  put("wordlist_compare", "nototal",
      std::string("\x00\x05\0\0\0", 5) + "Alphabetical Word List\r\n\r\n3 apple\r\n");
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  out = argv[1];
  settings();
  frequencyFiles();
  indexFiles();
  listFiles();
  regexSeeds();
  searchSeeds();
  netSeeds();
  wordLists();
  std::printf("seeds written to %s\n", out.c_str());
  return 0;
}

/*
 * Checks the interface files embedded in the program and the way requests for them are answered.
 * The embedded table is compared with the built folder on disk, then request paths are followed
 * through key normalisation, lookup, fallback, security policy and content type. The last two
 * tests run the table generator as a separate program on small folders, to check that equal files
 * share data and that its cache cannot change the output. The interface must have been built
 * beforehand, because the expected files are read from its output folder.
 */
#include "context/asset_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark::context {
namespace {

namespace fs = std::filesystem;

// Lists the built files in the form of the table's keys: a leading slash, forward slashes on every
// platform, and sorted order. Folders are passed over.
std::vector<std::string> built_keys() {
  std::vector<std::string> keys;
  const fs::path dist = testing::ui_dist_folder();
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (item.is_regular_file()) {
      keys.push_back("/" + fs::relative(item.path(), dist).generic_string());
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(EmbeddedAssets, EveryBuiltFileIsInTheTableWithIdenticalBytes) {
  const AssetTable& table = embedded_assets();
  std::vector<std::string> keys = built_keys();
  ASSERT_FALSE(keys.empty());
  std::vector<std::string> table_keys;
  for (const AssetEntry& entry : table.entries) table_keys.emplace_back(entry.key);
  // Comparing the whole lists catches a missing file, a stale extra entry and a table that is out
  // of order.
  EXPECT_EQ(table_keys, keys);

  for (const std::string& key : keys) {
    const AssetEntry* entry = find_asset(table, key);
    ASSERT_NE(entry, nullptr) << key;
    auto plain = decompress_asset(*entry);
    ASSERT_TRUE(plain.has_value()) << key;
    // substr(1) drops the key's leading slash; joined with it, the key would count as an absolute
    // path and replace the folder.
    EXPECT_EQ(*plain, testing::read_file(testing::ui_dist_folder() / key.substr(1))) << key;
  }
}

// The window journeys load an accessibility engine into the page; it is a development package
// of the interface and never part of what ships.
TEST(EmbeddedAssets, NoFileCarriesTheJourneysAccessibilityEngine) {
  const AssetTable& table = embedded_assets();
  for (const AssetEntry& entry : table.entries) {
    // The search needs the decompressed text, as these words would not be recognisable in the
    // compressed bytes.
    auto plain = decompress_asset(entry);
    ASSERT_TRUE(plain.has_value()) << entry.key;
    EXPECT_EQ(plain->find("axe.run"), std::string::npos) << entry.key;
    EXPECT_EQ(plain->find("Deque Systems"), std::string::npos) << entry.key;
  }
}

TEST(EmbeddedAssets, TheThreePagesTheNoticesAndTheMascotAreBuilt) {
  const AssetTable& table = embedded_assets();
  for (const char* key : {"/index.html", "/splashscreen.html", "/pdf-export.html",
                          "/third-party-notices.json", "/THIRD_PARTY_NOTICES.txt"}) {
    EXPECT_NE(find_asset(table, key), nullptr) << key;
  }
  auto splash = decompress_asset(*find_asset(table, "/splashscreen.html"));
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->find("<script"), std::string::npos);
  EXPECT_NE(splash->find("id=\"splash-version\">v1.1.3<"), std::string::npos);
  // The image's name continues after the hyphen with a part this test does not know, so the full
  // key is read from the page, up to the closing quote, and then looked up in the table.
  std::size_t mascot = splash->find("/assets/vellumark-large-");
  ASSERT_NE(mascot, std::string::npos);
  std::string mascot_key = splash->substr(mascot, splash->find('"', mascot) - mascot);
  EXPECT_NE(find_asset(table, mascot_key), nullptr) << mascot_key;
}

TEST(EmbeddedAssets, ScriptHashesOnePerScriptFileSortedAndNoInlineScripts) {
  const AssetTable& table = embedded_assets();
  std::size_t scripts = 0;
  for (const AssetEntry& entry : table.entries) scripts += entry.key.ends_with(".js") ? 1 : 0;
  EXPECT_GE(scripts, 1u);
  // There is one hash for each script file, so two files with the same content count twice.
  EXPECT_EQ(table.script_hashes.size(), scripts);
  EXPECT_TRUE(std::is_sorted(table.script_hashes.begin(), table.script_hashes.end()));
  for (std::string_view hash : table.script_hashes) {
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("'")) << hash;
    EXPECT_EQ(hash.size(), 8u + 44u + 1u);
  }
  // Each of the three pages has an entry of its own, and an empty list means that the page has no
  // inline script.
  ASSERT_EQ(table.page_hashes.size(), 3u);
  for (const PageScriptHashes& page : table.page_hashes) EXPECT_TRUE(page.hashes.empty());
}

TEST(AssetServer, KeyFromRequestPath) {
  struct Case {
    const char* path;
    const char* key;
  };
  // Escapes are decoded, so %2D becomes "-" and %20 a blank, while malformed ones such as %zz or a
  // cut-off %4 stay as written. A trailing slash is dropped, and an empty path means the main
  // page. No ".html" is added at this stage: "/splashscreen" stays as it is.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/splashscreen", "/splashscreen"},
      {"/assets/a.js", "/assets/a.js"},
      {"/assets/a%2Djs%20b", "/assets/a-js b"},
      {"/docs/", "/docs"},
      {"/bad%zzescape%4", "/bad%zzescape%4"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key_for_path(c.path), c.key) << c.path;
}

TEST(AssetServer, LookupOrderAndTheFallbackToTheMainPage) {
  const AssetTable& table = embedded_assets();
  struct Case {
    const char* path;
    const char* served;
    bool logged;
  };
  // A path without an entry of its own is also tried with ".html" added, which is how
  // "/splashscreen" finds its page. What still has no match gets the main page, with one line
  // logged.
  const Case cases[] = {
      {"/", "/index.html", false},
      {"/splashscreen", "/splashscreen.html", false},
      {"/splashscreen.html", "/splashscreen.html", false},
      {"/%73plashscreen.html", "/splashscreen.html", false},
      {"/pdf-export", "/pdf-export.html", false},
      {"/no/such/file", "/index.html", true},
      {"/no/such/file/", "/index.html", true},
      {"/repository/settings", "/index.html", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    auto served = serve_asset(make_app_config(), table, c.path,
                              [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(served.has_value()) << c.path;
    EXPECT_EQ(served->key, c.served) << c.path;
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u) << c.path;
      // The log names the normalised key without its leading slash, so "/no/such/file/" is
      // reported as "no/such/file".
      std::string path = asset_key_for_path(c.path).substr(1);
      EXPECT_EQ(lines[0], "Asset `" + path + "` not found; fallback to index.html");
    } else {
      EXPECT_TRUE(lines.empty()) << c.path;
    }
  }
}

TEST(AssetServer, PagesCarryThePolicyWithEveryScriptHashOthersNone) {
  AppConfig config = make_app_config();
  const AssetTable& table = embedded_assets();
  for (const AssetEntry& entry : table.entries) {
    auto policy = asset_security_policy(config, table, entry.key);
    // Only pages get a policy; for scripts, styles, images and the rest the answer is empty.
    if (!entry.key.ends_with(".html")) {
      EXPECT_FALSE(policy.has_value()) << entry.key;
      continue;
    }
    ASSERT_TRUE(policy.has_value()) << entry.key;
    EXPECT_NE(policy->find("; style-src 'self' 'unsafe-inline'; script-src 'self' "),
              std::string::npos);
    // Cuts out the text between script-src and connect-src, so that a hash standing in another
    // directive would not count. This relies on connect-src following script-src.
    std::size_t script_src = policy->find("script-src");
    std::size_t connect_src = policy->find("; connect-src");
    std::string scripts = policy->substr(script_src, connect_src - script_src);
    // Each page allows the hashes of all script files, not just of those it loads itself.
    for (std::string_view hash : table.script_hashes) {
      EXPECT_NE(scripts.find(hash), std::string::npos) << hash;
    }
  }
}

TEST(AssetServer, ContentTypes) {
  struct Case {
    const char* key;
    const char* type;
  };
  // The type follows from the extension, and an unknown extension falls back to
  // application/octet-stream.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/main-x.js", "text/javascript"},
      {"/assets/main-x.css", "text/css"},
      {"/third-party-notices.json", "application/json"},
      {"/THIRD_PARTY_NOTICES.txt", "text/plain"},
      {"/assets/app-icon.png", "image/png"},
      {"/fonts/FiraCodeNerdFontMono-Regular.ttf", "font/ttf"},
      {"/unknown.bin", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_content_type(c.key), c.type) << c.key;
}

TEST(AssetTableGenerator, IdenticalFilesShareOneCompressedCopyAndInlineScriptsAreHashed) {
  testing::TempDir dist;
  fs::create_directories(dist / "assets");
  // Both scripts hold the same 23 bytes, so both table entries must point to kBlob0 and give 23 as
  // the length.
  testing::write_file(dist / "assets/a-1.js", "export const same = 1;\n");
  testing::write_file(dist / "assets/b-1.js", "export const same = 1;\n");
  // The first script is inline and gets a hash of its text; the second only names a source and has
  // no text to hash.
  testing::write_file(dist / "index.html",
                      "<html><script>alert(1)</script><script src=\"/x.js\"></script></html>");
  fs::path output = dist / "table.cpp";
  // An empty cache of its own keeps compressed forms from other runs out of this one.
  testing::TempDir cache;
  auto result =
      testing::run_program({testing::built_program("context/generate-asset-table"),
                            dist.path().string(), output.string()},
                           {.environment = {{"VELLUMARK_ASSET_CACHE", cache.path().string()}}});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::string text = testing::read_file(output);
  EXPECT_NE(text.find("{\"/assets/a-1.js\"sv, kBlob0, 23}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"/assets/b-1.js\"sv, kBlob0, 23}"), std::string::npos);
  EXPECT_EQ(text.find("kBlob2 ="), std::string::npos);  // two copies only: the script and the page
  // Two script files give the same hash twice; the page's inline script has its own.
  std::size_t first = text.find("'sha256-");
  ASSERT_NE(first, std::string::npos);
  // A hash source is 8 + 44 + 1 = 53 characters long. Finding the same 53 characters again later
  // in the text shows that equal files are not merged in the list of hashes.
  std::string hash = text.substr(first, 53);
  EXPECT_NE(text.find(hash, first + 1), std::string::npos);
  // sha256("alert(1)")
  EXPECT_NE(text.find("'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"), std::string::npos);
}

// A later build takes the compressed forms kept by an earlier one; a form that does not give back
// its file (cut short, or another file's) is compressed again, and the table is the same bytes.
TEST(AssetTableGenerator, KeptFormsAreUsedOnlyWhenTheyGiveBackTheirFile) {
  testing::TempDir dist;
  testing::TempDir cache;
  testing::write_file(dist / "index.html", "<html><body>page</body></html>");
  testing::write_file(dist / "app.js", std::string(4'000, 'x'));
  auto generate = [&](const std::string& name) {
    // The output goes into the cache folder and not into dist, where the next run would take it
    // for one more file to embed.
    fs::path output = cache / name;
    auto result =
        testing::run_program({testing::built_program("context/generate-asset-table"),
                              dist.path().string(), output.string()},
                             {.environment = {{"VELLUMARK_ASSET_CACHE", cache.path().string()}}});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return testing::read_file(output);
  };
  std::string first = generate("first.cpp");
  std::vector<fs::path> forms;
  // The generated tables lie in the same folder, so only files ending in .br are taken. Two source
  // files with different content must give two forms.
  for (const auto& item : fs::directory_iterator(cache.path()))
    if (item.path().extension() == ".br") forms.push_back(item.path());
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(generate("kept.cpp"), first);
  // The second form is read before either is overwritten. forms[0] then holds a form that
  // decompresses well but to the wrong file, and forms[1] holds one cut to half. Folder order is
  // unspecified, so the test must not depend on which form belongs to which file.
  std::string other = testing::read_file(forms[1]);
  testing::write_file(forms[0], other);
  testing::write_file(forms[1], other.substr(0, other.size() / 2));
  EXPECT_EQ(generate("spoiled.cpp"), first);
  // One more run works with whatever the previous run left in the cache, and must again give the
  // same bytes.
  EXPECT_EQ(generate("mended.cpp"), first);
}

}  // namespace
}  // namespace vellumark::context

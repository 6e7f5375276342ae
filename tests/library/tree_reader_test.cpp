// The tree reader: Newick and NEXUS texts into tips, lengths and topology; bad input refused with
// the line and column of the fault; trees of any depth read without recursion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/tree/newick.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

// A tree written back in a plain Newick of our own: labels in angle brackets when they hold a
// space, lengths as %g, support in braces. Small trees only (it recurses).
void shapeOf(const PhyloTree& tree, std::uint32_t n, std::string& out) {
  const PhyloTree::Node& node = tree.nodes[n];
  // A tip skips this part and prints only its label, support and length. A lone root tip "A"
  // therefore gives "A" with no brackets.
  if (!node.isTip()) {
    out += '(';
    // Children form a linked list through nextSibling, ended by kNone. Following it keeps the
    // text's order, so a reader that swapped siblings would fail the comparison.
    for (std::uint32_t c = node.firstChild; c != PhyloTree::kNone; c = tree.nodes[c].nextSibling) {
      if (c != node.firstChild) out += ',';
      shapeOf(tree, c, out);
    }
    out += ')';
  }
  // As in Newick, an inner node's label follows its closing bracket. The angle brackets show where
  // the reader made a space: Rana_temporaria prints as <Rana temporaria>, while a quoted
  // 'R_arvalis' keeps its underscore and prints bare.
  out += node.label.find(' ') == std::string::npos ? node.label : "<" + node.label + ">";
  // Support is printed beside the label, not instead of it: a label of 0.95 gives "0.95{95%}". The
  // cast drops any fraction of a percent, so cases need whole percentages to be compared exactly.
  if (node.support) out += "{" + std::to_string(static_cast<int>(*node.support * 100)) + "%}";
  // A missing length prints nothing, whereas a length of zero would print ":0", so the two stay
  // distinct.
  if (node.length) {
    char buffer[32];
    // %g drops trailing zeros and brings spellings together: 3e-2 prints as 0.03 and +1 as 1. It
    // keeps six significant digits, so finer differences would go unseen.
    std::snprintf(buffer, sizeof buffer, ":%g", *node.length);
    out += buffer;
  }
}

// Joins all trees into one string, so a single comparison checks their number, order, names and
// contents. Node 0 is the root, and an empty list gives an empty string.
std::string shapes(const std::vector<PhyloTree>& trees) {
  std::string out;
  for (const PhyloTree& tree : trees) {
    if (!tree.name.empty()) out += tree.name + "=";
    shapeOf(tree, 0, out);
    out += ";";
  }
  return out;
}

// The text goes to the reader and the shape is what shapes() must give back; the first field only
// names the case when it fails.
struct ReadCase {
  const char* what;
  const char* text;
  const char* shape;
};

TEST(TreeReader, ReadsNewickAndNexusTexts) {
  // The same number reads differently by place: in "(1,2);" it is a tip's label, after a closing
  // bracket it is also support. In the translate case the tips 1, 2 and 3 must come out under the
  // table's names, so no number may remain as a label.
  const ReadCase cases[] = {
      {"one tip", "A;", "A;"},
      {"lengths and nesting", "((A:1,B:2.5):0.25,C:3e-2);", "((A:1,B:2.5):0.25,C:0.03);"},
      {"underscore reads as a space", "(Rana_temporaria,R_arvalis);",
       "(<Rana temporaria>,<R arvalis>);"},
      {"quoted labels keep underscores and double quotes", "('R_t 1','it''s',\"x\");",
       "(<R_t 1>,it's,\"x\");"},
      {"comments anywhere, nested", "[&R] ((A[a [nested] note]:1,B):2[x],C)[end];",
       "((A:1,B):2,C);"},
      {"white space between the parts", " ( A : 1 ,\n\tB : 2 ) ;\n", "(A:1,B:2);"},
      {"internal labels as support", "((A,B)0.95:1,(C,D)clade:1)1;",
       "((A,B)0.95{95%}:1,(C,D)clade:1)1{100%};"},
      {"a numeric tip label is a label", "(1,2);", "(1,2);"},
      {"several trees", "(A,B);\n(B,A);\n", "(A,B);(B,A);"},
      {"empty tips and a leading plus", "(,A:+1);", "(,A:1);"},
      {"NEXUS with a translate table",
       "#NEXUS\nbegin taxa;\n dimensions ntax=3;\nend;\nbegin trees;\n translate\n  1 "
       "Rana_temporaria,\n  2 'R_arvalis',\n  3 C;\n tree best = [&R] ((1:1,2:1):0.5,3:2);\n "
       "tree * other = (3,(2,1));\nend;\n",
       "best=((<Rana temporaria>:1,R_arvalis:1):0.5,C:2);other=(C,(R_arvalis,<Rana "
       "temporaria>));"},
      {"NEXUS keywords in any case, endblock, utree",
       "#nexus\nBEGIN TREES;\n UTREE t1 = (a,b);\nENDBLOCK;\n", "t1=(a,b);"},
      {"NEXUS without a translate table; other blocks skipped",
       "#NEXUS\nbegin data; matrix A ACGT; end;\n[c]\nbegin trees; tree t=(A,B);end;", "t=(A,B);"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(shapes(readTrees(c.text, "t.tre")), c.shape) << c.what;
  }
  // A text without trees is no error: it yields an empty list, also when it holds only white space
  // and a comment.
  EXPECT_TRUE(readTrees("", "t.tre").empty());
  EXPECT_TRUE(readTrees(" [only a comment] ", "t.tre").empty());
}

TEST(TreeReader, TheExampleTreeReadsAlikeFromNewickAndNexus) {
  const std::filesystem::path folder =
      std::filesystem::path(DOVEL_EXAMPLES).parent_path() / "example-trees";
  const std::vector<PhyloTree> newick = readTreeFile(folder / "frogs.nwk");
  std::vector<PhyloTree> nexus = readTreeFile(folder / "frogs.nex");
  // Stops the test here if the count is wrong, since the next lines index the first tree.
  ASSERT_EQ(nexus.size(), 1u);
  EXPECT_EQ(nexus[0].name, "mtDNA COI, maximum likelihood");
  // shapes() writes a tree's name, which the Newick text does not supply, so it is cleared before
  // the two are compared.
  nexus[0].name.clear();
  EXPECT_EQ(shapes(nexus), shapes(newick));
  EXPECT_EQ(newick[0].tips().size(), 36u);
  // The folder must not hold a file of this name: the expected message is that of a file that
  // cannot be opened, not of an empty one.
  EXPECT_THROW_MSG(
      readFirstTree(folder / "empty.nwk"), FileError,
      (folder / "empty.nwk").string() + ": cannot open the file: No such file or directory");
}

TEST(TreeReader, TipsStandInTheTextsOrderAndLengthsAreKnown) {
  const std::vector<PhyloTree> trees = readNewick("((A,B),(C,(D,E)));", "t.nwk");
  ASSERT_EQ(trees.size(), 1u);
  std::vector<std::string> labels;
  for (const std::uint32_t tip : trees[0].tips()) labels.push_back(trees[0].nodes[tip].label);
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_FALSE(trees[0].hasLengths());
  // One branch with a length is enough, even though B has none.
  EXPECT_TRUE(readNewick("(A:1,B);", "t.nwk")[0].hasLengths());
  // Preorder: every parent stands before its children.
  for (std::uint32_t n = 1; n < trees[0].nodes.size(); ++n) {
    // The loop starts at 1 because node 0 is the root and has no parent.
    EXPECT_LT(trees[0].nodes[n].parent, n);
  }
}

// The message is the whole expected text, beginning with file name, line and column, both counted
// from 1.
struct BadCase {
  const char* text;
  const char* message;
};

TEST(TreeReader, RefusesBadTextsWithLineAndColumn) {
  // Columns count characters, not bytes: in the case with two accented letters, x is the fifth
  // character but the seventh byte. An unclosed bracket, quote or comment is reported where it
  // opens, a missing ';' just past the end. Tips are compared after translation: in "(1,2,B)" the
  // 2 already stands for B, so the B at column 15 is the repeat.
  const BadCase cases[] = {
      {"(A,B)", "t.tre:1:6: the tree does not end with ';'"},
      {"((A,B);", "t.tre:1:1: the '(' here is not closed by ')'"},
      {"(A,\n (B,C);", "t.tre:1:1: the '(' here is not closed by ')'"},
      {"(A,B));", "t.tre:1:6: ')' closes no '('"},
      {"A,B;", "t.tre:1:2: ',' stands outside every parenthesis"},
      {"(A B);", "t.tre:1:4: expected ',', ')' or ';' after a node, found \"B\""},
      {"(A,B)(C);", "t.tre:1:6: expected ',', ')' or ';' after a node, found \"(\""},
      {"(A:,B);", "t.tre:1:3: ':' is not followed by a branch length"},
      {"(A:1x,B);", "t.tre:1:4: \"1x\" is not a branch length"},
      {"(A:nan,B);", "t.tre:1:4: \"nan\" is not a branch length"},
      {"('A,B);", "t.tre:1:2: the quoted label \"'A,B);\" is not closed by a quote"},
      {"(A[open,B);", "t.tre:1:3: the comment that begins here is not closed by ']'"},
      {"(A,(B,A));", "t.tre:1:7: the tip \"A\" stands twice in the tree"},
      {"(A \x1b);", "t.tre:1:4: expected ',', ')' or ';' after a node, found \"\\x1b\""},
      {"(\xc3\xa9\xc3\xa9 x);", "t.tre:1:5: expected ',', ')' or ';' after a node, found \"x\""},
      {"#NEXUS\nbegin trees;\ntree t = (A,B);\n",
       "t.tre:2:1: the block that begins here is not closed by \"end;\""},
      {"#NEXUS\ntree t = (A,B);", "t.tre:2:1: expected \"begin\" of a block, found \"t\""},
      {"#NEXUS\nbegin trees;\ntree = (A,B);\nend;",
       "t.tre:3:6: expected the tree's name, found \"=\""},
      {"#NEXUS\nbegin trees;\ntree t (A,B);\nend;",
       "t.tre:3:8: expected '=' after the tree's name, found \"(\""},
      {"#NEXUS\nbegin trees;\ntranslate 1 A 2 B;\nend;",
       "t.tre:3:15: expected ',' or ';' in the translate table, found \"2\""},
      {"#NEXUS\nbegin trees;\ntranslate 1 A, 1 B;\nend;",
       "t.tre:3:16: \"1\" stands twice in the translate table"},
      {"#NEXUS\nbegin trees;\ntranslate 1 A, 2 B;\ntree t = (1,2,B);\nend;",
       "t.tre:4:15: the tip \"B\" stands twice in the tree"},
  };
  for (const BadCase& c : cases) {
    EXPECT_THROW_MSG(readTrees(c.text, "t.tre"), FormatError, c.message) << c.text;
  }
}

TEST(TreeReader, ReadsACaterpillarOfAHundredThousandTipsWithoutRecursion) {
  // (t0,(t1,(t2,…))) nested 10⁵ deep: a recursive reader would exhaust the stack.
  constexpr int kTips = 100000;
  std::string text;
  // With three tips the finished text would be "(t0:1,(t1:1,t2:1));". Each round opens one bracket
  // that stays open, and the last tip is added after the loop because it opens none.
  for (int i = 0; i + 1 < kTips; ++i) text += "(t" + std::to_string(i) + ":1,";
  text += "t" + std::to_string(kTips - 1) + ":1";
  text.append(kTips - 1, ')');
  text += ";";
  const std::vector<PhyloTree> trees = readNewick(text, "deep.nwk");
  ASSERT_EQ(trees.size(), 1u);
  const PhyloTree& tree = trees[0];
  const std::vector<std::uint32_t> tips = tree.tips();
  ASSERT_EQ(tips.size(), static_cast<std::size_t>(kTips));
  EXPECT_EQ(tree.nodes[tips.front()].label, "t0");
  EXPECT_EQ(tree.nodes[tips.back()].label, "t" + std::to_string(kTips - 1));
  std::size_t depth = 0;
  // Climbs from the deepest tip to the root in a loop, as the test itself must not recurse either.
  // With three tips, t2 has two nodes above it, hence one less than the number of tips.
  for (std::uint32_t n = tips.back(); tree.nodes[n].parent != PhyloTree::kNone;
       n = tree.nodes[n].parent) {
    ++depth;
  }
  EXPECT_EQ(depth, static_cast<std::size_t>(kTips - 1));
  // And the same depth of unclosed parentheses fails with the innermost one's place.
  EXPECT_THROW_MSG(readNewick(std::string(kTips, '(') + "A;", "deep.nwk"), FormatError,
                   "deep.nwk:1:100000: the '(' here is not closed by ')'");
}

}  // namespace
}  // namespace dovel

/*
 * Wraps a computed partition as if it had been read from a file and sends it through
 * importPartitions, seeding a temporary study with the individuals when no study is given.
 */
#include "dovel_parser/delimit/delimitation_study.h"

namespace dovel::delimit {

ImportResult delimitationStudy(const ImportedPartition& partition, const PhyloTree& tree,
                               const std::string& treeName, const ImportSettings& settings,
                               const Dovel* into, const std::string& intoName) {
  ImportedFile file;
  file.name = treeName;
  file.partitions.push_back(partition);
  if (into) return importPartitions({file}, settings, into, intoName);
  // A new study: the tips become its individuals in the order of the tree, whatever the order
  // of the species.
  Dovel tips;
  // With tips A, B, C and species {C} and {A, B}, the individuals still stand as A, B, C.
  for (const std::uint32_t tip : tree.tips()) tips.addIndividual(Text(tree.nodes[tip].label));
  ImportResult result = importPartitions({file}, settings, &tips, treeName);
  // The seeded study was passed as the target only to fix the order; the caller named none, so the
  // report must not mention one.
  result.report.into.clear();
  return result;
}

ImportResult delimitationStudy(const ImportedPartition& partition, const Alignment& alignment,
                               const ImportSettings& settings, const Dovel* into,
                               const std::string& intoName) {
  ImportedFile file;
  file.name = alignment.name;
  file.partitions.push_back(partition);
  if (into) return importPartitions({file}, settings, into, intoName);
  Dovel sequences;
  // Seeded in alignment order for the same reason as the tips above.
  for (const std::string& id : alignment.ids) sequences.addIndividual(Text(id));
  ImportResult result = importPartitions({file}, settings, &sequences, alignment.name);
  result.report.into.clear();
  return result;
}

}  // namespace dovel::delimit

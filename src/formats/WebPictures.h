// Pictures that a document or a pasted page links at a web address, fetched
// while it is read: only while the option "Download images from the Web" is
// on, only over http and https, each picture within its size cap and time
// limit and all of one opening or paste within the time of the pass. A
// picture that cannot be fetched keeps its stand-in, and the pass tells the
// user once, however many of its pictures failed.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// One opening or paste. Passes opened inside another one belong to it; the
// outermost tells of the failed pictures when it ends.
class TWebPicturePass {
 public:
  TWebPicturePass();
  ~TWebPicturePass();
  TWebPicturePass(const TWebPicturePass&) = delete;
  TWebPicturePass& operator=(const TWebPicturePass&) = delete;
};

// Downloads the address into the file for the pass that runs (a pass of its
// own when none does); true when the picture came. Nothing is asked and
// nothing counts as failed while the option is off or for an address that
// is not http or https; a download that fails, and a picture left because
// the pass's time is spent, count as failed.
bool FetchWebPicture(const std::string& address, const std::u16string& file);

}  // namespace qm

// The built-in List Gallery as RTF.
#include "resources/ListGalleryResource.h"

namespace qm {

namespace {

// Simple lists: one level, the number a quarter inch left of the text at
// half an inch, a tab stop at the text. Bullets in Symbol (f0) or Wingdings
// (f1). Outline lists: nine levels. The outline of all numbers and the one
// of all bullets carry the list ids 65551 and 65552, by which the list
// format dialog finds its level templates.
constexpr std::string_view kGallery = R"rtf({\rtf1\ansi\uc0\deflang1033
{\fonttbl{\f0\fnil\fcharset2 Symbol;}{\f1\fnil\fcharset2 Wingdings;}}
{\*\listtable
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u183;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li720\jclisttab\tx720}\listid65536}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u176;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li720\jclisttab\tx720}\listid65537}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u167;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li720\jclisttab\tx720}\listid65538}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01q;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li720\jclisttab\tx720}\listid65539}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01-;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li720\jclisttab\tx720}\listid65540}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01v;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li720\jclisttab\tx720}\listid65541}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u216;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li720\jclisttab\tx720}\listid65542}
{\list\listsimple{\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u252;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li720\jclisttab\tx720}\listid65543}
{\list\listsimple{\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65544}
{\list\listsimple{\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'00);}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65545}
{\list\listsimple{\listlevel\levelstartat1\levelnfc1\leveljc2{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65546}
{\list\listsimple{\listlevel\levelstartat1\levelnfc3\leveljc0{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65547}
{\list\listsimple{\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'00);}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65548}
{\list\listsimple{\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65549}
{\list\listsimple{\listlevel\levelstartat1\levelnfc2\leveljc2{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li720\jclisttab\tx720}\listid65550}
{\list
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'00);}{\levelnumbers \'01;}\levelfollow0\fi-360\li360}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'01);}{\levelnumbers \'01;}\levelfollow0\fi-360\li720}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'02\'02);}{\levelnumbers \'01;}\levelfollow0\fi-360\li1080}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'03(\'03);}{\levelnumbers \'02;}\levelfollow0\fi-360\li1440}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'03(\'04);}{\levelnumbers \'02;}\levelfollow0\fi-360\li1800}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'03(\'05);}{\levelnumbers \'02;}\levelfollow0\fi-360\li2160}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'06.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li2520}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'07.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li2880}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'02\'08.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li3240}
  \listid65551}
{\list
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi-360\li360}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'04\'00.\'01.;}{\levelnumbers \'01\'03;}\levelfollow0\fi-432\li792}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'06\'00.\'01.\'02.;}{\levelnumbers \'01\'03\'05;}\levelfollow0\fi-504\li1224}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'08\'00.\'01.\'02.\'03.;}{\levelnumbers \'01\'03\'05\'07;}\levelfollow0\fi-648\li1728}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'0a\'00.\'01.\'02.\'03.\'04.;}{\levelnumbers \'01\'03\'05\'07\'09;}\levelfollow0\fi-792\li2232}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'0c\'00.\'01.\'02.\'03.\'04.\'05.;}{\levelnumbers \'01\'03\'05\'07\'09\'0b;}\levelfollow0\fi-936\li2736}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'0e\'00.\'01.\'02.\'03.\'04.\'05.\'06.;}{\levelnumbers \'01\'03\'05\'07\'09\'0b\'0d;}\levelfollow0\fi-1080\li3240}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'10\'00.\'01.\'02.\'03.\'04.\'05.\'06.\'07.;}{\levelnumbers \'01\'03\'05\'07\'09\'0b\'0d\'0f;}\levelfollow0\fi-1224\li3744}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'12\'00.\'01.\'02.\'03.\'04.\'05.\'06.\'07.\'08.;}{\levelnumbers \'01\'03\'05\'07\'09\'0b\'0d\'0f\'11;}\levelfollow0\fi-1440\li4320}
  \listid65553}
{\list
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01v;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li360}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u216;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li720}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u167;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li1080}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u183;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li1440}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u168;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li1800}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u216;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li2160}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u167;}{\levelnumbers ;}\levelfollow0\f1\fi-360\li2520}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u183;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li2880}
  {\listlevel\levelstartat1\levelnfc23\leveljc0{\leveltext \'01\u168;}{\levelnumbers ;}\levelfollow0\f0\fi-360\li3240}
  \listid65552}
{\list
  {\listlevel\levelstartat1\levelnfc1\leveljc0{\leveltext \'0aArticle \'00.;}{\levelnumbers \'09;}\levelfollow0\fi0\li0}
  {\listlevel\levelstartat1\levelnfc22\leveljc0{\leveltext \'0bSection \'00.\'01;}{\levelnumbers \'09\'0b;}\levelfollow0\levellegal1\fi0\li0}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'03(\'02);}{\levelnumbers \'02;}\levelfollow0\fi-432\li720}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'03(\'03);}{\levelnumbers \'02;}\levelfollow0\fi-144\li864}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'04);}{\levelnumbers \'01;}\levelfollow0\fi-432\li1008}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'05);}{\levelnumbers \'01;}\levelfollow0\fi-432\li1152}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'02\'06);}{\levelnumbers \'01;}\levelfollow0\fi-288\li1296}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'07.;}{\levelnumbers \'01;}\levelfollow0\fi-432\li1440}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'02\'08.;}{\levelnumbers \'01;}\levelfollow0\fi-144\li1584}
  \listid65554}
{\list
  {\listlevel\levelstartat1\levelnfc1\leveljc0{\leveltext \'02\'00.;}{\levelnumbers \'01;}\levelfollow0\fi0\li0}
  {\listlevel\levelstartat1\levelnfc3\leveljc0{\leveltext \'02\'01.;}{\levelnumbers \'01;}\levelfollow0\fi0\li720}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'02\'02.;}{\levelnumbers \'01;}\levelfollow0\fi0\li1440}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'02\'03);}{\levelnumbers \'01;}\levelfollow0\fi0\li2160}
  {\listlevel\levelstartat1\levelnfc0\leveljc0{\leveltext \'03(\'04);}{\levelnumbers \'02;}\levelfollow0\fi0\li2880}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'03(\'05);}{\levelnumbers \'02;}\levelfollow0\fi0\li3600}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'03(\'06);}{\levelnumbers \'02;}\levelfollow0\fi0\li4320}
  {\listlevel\levelstartat1\levelnfc4\leveljc0{\leveltext \'03(\'07);}{\levelnumbers \'02;}\levelfollow0\fi0\li5040}
  {\listlevel\levelstartat1\levelnfc2\leveljc0{\leveltext \'03(\'08);}{\levelnumbers \'02;}\levelfollow0\fi0\li5760}
  \listid65555}
}
{\*\listoverridetable
{\listoverride\listid65536\listoverridecount0\ls1}
{\listoverride\listid65537\listoverridecount0\ls2}
{\listoverride\listid65538\listoverridecount0\ls3}
{\listoverride\listid65539\listoverridecount0\ls4}
{\listoverride\listid65540\listoverridecount0\ls5}
{\listoverride\listid65541\listoverridecount0\ls6}
{\listoverride\listid65542\listoverridecount0\ls7}
{\listoverride\listid65543\listoverridecount0\ls8}
{\listoverride\listid65544\listoverridecount0\ls9}
{\listoverride\listid65545\listoverridecount0\ls10}
{\listoverride\listid65546\listoverridecount0\ls11}
{\listoverride\listid65547\listoverridecount0\ls12}
{\listoverride\listid65548\listoverridecount0\ls13}
{\listoverride\listid65549\listoverridecount0\ls14}
{\listoverride\listid65550\listoverridecount0\ls15}
{\listoverride\listid65551\listoverridecount0\ls16}
{\listoverride\listid65553\listoverridecount0\ls17}
{\listoverride\listid65552\listoverridecount0\ls18}
{\listoverride\listid65554\listoverridecount0\ls19}
{\listoverride\listid65555\listoverridecount0\ls20}
}
\pard\plain\par}
)rtf";

}  // namespace

std::string_view BuiltInListGalleryRtf() { return kGallery; }

}  // namespace qm

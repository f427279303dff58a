// The PostScript resources of the prolog: the main procset that binds the
// writer's operator names, the compatibility procset that application
// PostScript expects, and the error handler. The main procset text follows
// "/QV_Standard_Proc " in the output and defines the dictionary under it.
//
// Procedures store their state with def into the current dictionary, which
// in a job is the innermost procset dictionary; names are found through the
// dictionary stack, so reads and writes agree.

#include "PSLIB.h"

namespace {

// Leaves a 200-entry dictionary on the stack for the def after its end, so the key must already
// have been pushed. State lives in plain names for geometry and image parameters, and in ATTR:
// slots 0 to 5 for the brush, 8 to 13 for the pen. Slots 0 and 8 hold the kind (0 none, 1 grey, 2
// RGB, otherwise pattern) that SETBRUSH and SETPEN switch on. AQ or AN must run before l, because
// they choose the EXECDATA that reads the data. A 4-bit indexed image decodes with [0 15]; an RGB
// pattern row of 128 pixels at 8 bits takes 384 bytes.
constexpr std::string_view mainProcSet = R"PS(200 dict dup begin
/ATTR 64 array def
/BBOXL 0 def /BBOXT 0 def /BBOXR 0 def /BBOXB 0 def
/ELLIPSEDX 0 def /ELLIPSEDY 0 def /NUMPTS 0 def /ARCDIR 1 def /MOVE 1 def
/FILLMODE 1 def /CLIPMODE 1 def /CLIPREGION 0 def /TRANSPARENCY 0 def
/TRANSPARENTPATTERN 0 def /ROPCODE 204 def
/COLORMAPPING 0 def /COLORDEPTH 8 def /SRCWIDTH 0 def /SRCHEIGHT 0 def
/DESTWIDTH 0 def /DESTHEIGHT 0 def /STARTLINE 0 def /BLOCKHEIGHT 0 def
/COMPMODE 0 def /DECODER 0 def /DATALENGTH 0 def /EXECDATA {} def
/ICS /DeviceGray def /IDEC [0 1] def
/mappings 10 array def
% A restore that keeps the attribute array as it is.
/restore {ATTR aload length 1 add -1 roll systemdict /restore get exec ATTR astore pop} def
/TK {currentfile token pop} def
/BRUSH_TYPE {ATTR 0 get} def
/psisfill {0 ne} def
/SETBRUSH {ATTR 0 get dup 1 eq {pop ATTR 1 get 255 div setgray}
 {2 eq {ATTR 2 get 255 div ATTR 3 get 255 div ATTR 4 get 255 div setrgbcolor}
 {ATTR 5 get dup null eq {pop 0 setgray} {setpattern} ifelse} ifelse} ifelse} def
/SETPEN {ATTR 8 get dup 1 eq {pop ATTR 9 get 255 div setgray}
 {2 eq {ATTR 10 get 255 div ATTR 11 get 255 div ATTR 12 get 255 div setrgbcolor}
 {ATTR 13 get dup null eq {pop 0 setgray} {setpattern} ifelse} ifelse} ifelse} def
/FILLB {SETBRUSH FILLMODE 1 eq {eofill} {fill} ifelse} def
% Bounding-box centre and radii; elliptic arcs around them. Device space
% runs y down, so a counter-clockwise arc on the page (ARCDIR 1) is arcn.
/ESET {BBOXL BBOXR add 2 div /ECX exch def BBOXT BBOXB add 2 div /ECY exch def
 BBOXR BBOXL sub 2 div abs dup 0 eq {pop 0.001} if /ERX exch def
 BBOXB BBOXT sub 2 div abs dup 0 eq {pop 0.001} if /ERY exch def} def
/VANG {ECY sub ERY div exch ECX sub ERX div
 2 copy abs exch abs add 0 eq {pop pop 0} {atan} ifelse} def
/EPATH {/EDIR exch def /EA2 exch def /EA1 exch def
 matrix currentmatrix ECX ECY translate ERX ERY scale
 0 0 1 EA1 EA2 EDIR 1 eq {arcn} {arc} ifelse setmatrix} def
/ARCP {ESET VANG 3 1 roll VANG exch} def
% Parameters.
/a {/ARCDIR exch def} def
/b {/BBOXB exch def /BBOXR exch def /BBOXT exch def /BBOXL exch def} def
/c {/NUMPTS exch def} def
/d {/ELLIPSEDY exch def /ELLIPSEDX exch def} def
/e {/CLIPREGION exch def} def
/g {/DESTHEIGHT exch def /DESTWIDTH exch def} def
/h {/COLORMAPPING exch def} def
/i {/COLORDEPTH exch def} def
/j {/SRCWIDTH exch def} def
/k {/SRCHEIGHT exch def} def
/m {/TRANSPARENTPATTERN exch def} def
% Paths and shapes.
/O {newpath /MOVE 1 def} def
/N {closepath /MOVE 1 def} def
/P {ROPCODE 170 eq {newpath}
 {ATTR 0 get 0 ne {ATTR 8 get 0 ne {gsave FILLB grestore} {FILLB} ifelse} if
  ATTR 8 get 0 ne {SETPEN stroke} if newpath} ifelse /MOVE 1 def} def
% Open figures: stroked with the pen, never filled.
/PL {ROPCODE 170 ne ATTR 8 get 0 ne and {SETPEN stroke} if newpath /MOVE 1 def} def
% A clip or a page cell's set-up clears the path: with no current point
% left the next point starts one.
/Q {MOVE 1 eq {true} {{currentpoint} stopped {true} {pop pop false} ifelse} ifelse
 {moveto ATTR 8 get 0 eq {/MOVE 0 def} if} {lineto} ifelse} def
/M {NUMPTS {TK TK lineto} repeat} def
/BZ {NUMPTS 3 idiv {TK TK TK TK TK TK curveto} repeat} def
/A {ARCP ARCDIR EPATH} def
/C {ARCP ARCDIR EPATH closepath} def
/AA {ARCP ECX ECY moveto ARCDIR EPATH closepath} def
/D {ESET ECX ERX add ECY moveto 0 360 2 EPATH closepath} def
/BP {moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} def
/B {BP P} def
/ABP {ESET /RW ELLIPSEDX 2 div abs ERX 2 mul min def /RH ELLIPSEDY 2 div abs ERY 2 mul min def
 RW 0 eq RH 0 eq or {BBOXR BBOXL sub BBOXB BBOXT sub BBOXL BBOXT BP}
 {matrix currentmatrix BBOXL BBOXT translate RW RH scale
  /RX BBOXR BBOXL sub abs RW div def /RY BBOXB BBOXT sub abs RH div def
  1 0 moveto RX 0 RX RY 1 arct RX RY 0 RY 1 arct 0 RY 0 0 1 arct 0 0 RX 0 1 arct closepath
  setmatrix} ifelse} def
/AB {ABP P} def
/S {TK TK TK /SN exch def /SY exch def /SX exch def
 ATTR 0 get 0 ne dup {SETBRUSH} if
 SN {TK TK 3 -1 roll {exch SX add dup 2 index add /SX exch def SY 3 -1 roll 1 rectfill true}
  {pop pop false} ifelse} repeat pop} def
% Brushes, pens and line attributes.
/E {ATTR 0 0 put} def
/F {ATTR 1 3 -1 roll put ATTR 0 1 put} def
/H {ATTR 4 3 -1 roll put ATTR 3 3 -1 roll put ATTR 2 3 -1 roll put ATTR 0 2 put} def
/G {ATTR 5 3 -1 roll put ATTR 0 3 put} def
/I {ATTR 8 0 put} def
/J {ATTR 9 3 -1 roll put ATTR 8 1 put} def
/L {ATTR 12 3 -1 roll put ATTR 11 3 -1 roll put ATTR 10 3 -1 roll put ATTR 8 2 put} def
/K {pop ATTR 13 3 -1 roll put ATTR 8 3 put} def
/V {setlinewidth} def
/W {0 setdash} def
/AH {setlinecap} def
/AI {setlinejoin} def
/AJ {dup 1 lt {pop 1} if setmiterlimit} def
/T {/FILLMODE exch def} def
/U {/CLIPMODE exch def} def
/Z {/TRANSPARENCY exch def} def
/R3 {/ROPCODE exch def} def
% Clipping and transforms.
% Keeping the outside: the page's clip box joins the path, and the
% even-odd rule leaves the path's inside out.
/XBOX {gsave initclip clippath pathbbox grestore /XU exch def /XR exch def /XT exch def /XL exch def
 XL 1 sub XT 1 sub moveto XR 1 add XT 1 sub lineto XR 1 add XU 1 add lineto XL 1 sub XU 1 add lineto
 closepath} def
/CB {newpath BP initclip CLIPREGION 1 eq {XBOX eoclip} {clip} ifelse newpath} def
/AG {initclip CLIPREGION 1 eq {XBOX eoclip} {CLIPMODE 0 eq {eoclip} {clip} ifelse} ifelse newpath} def
/Y {initclip} def
/AE {translate} def
/AD {rotate} def
/AC {scale} def
% initmatrix, turned a quarter when the page size is landscape but the
% device's imageable area is upright (a printer that keeps its paper
% portrait).
/AF {initmatrix currentpagedevice /PageSize get aload pop gt
 {gsave initclip clippath pathbbox grestore /AUY exch def /AUX exch def /ALY exch def /ALX exch def
  AUX ALX sub AUY ALY sub lt {AUX ALX add 0 translate 90 rotate} if} if} def
% Images and patterns: the data follows the operator l in the job.
/AK {0 eq {/ICS /DeviceGray def /IDEC [0 1] def} {/ICS /DeviceRGB def /IDEC [0 1 0 1 0 1] def} ifelse} def
/AL {/PAL exch def pop 0 eq {/DeviceGray 1} {/DeviceRGB 3} ifelse /PN exch def /PB exch def
 PAL length PN idiv 1 sub 0 max /PHI exch def /ICS [/Indexed PB PHI PAL] def} def
/NCOMP {ICS /DeviceRGB eq {3} {1} ifelse} def
/DECODE {ICS type /arraytype eq {[0 1 COLORDEPTH bitshift 1 sub]} {IDEC} ifelse} def
% Image data follows l without brackets: binary (its length, or up to what
% the image takes when 0), hexadecimal up to >, ASCII85 up to ~>.
/IMGSRC {DECODER 0 eq
  {DATALENGTH 0 gt {currentfile DATALENGTH () /SubFileDecode filter} {currentfile} ifelse}
  {currentfile DECODER 1 eq {/ASCIIHexDecode} {/ASCII85Decode} ifelse filter} ifelse
 COMPMODE 1 eq {/RunLengthDecode filter} if COMPMODE 2 eq {/DCTDecode filter} if} def
/IMGDRAW {IMGSRC /ISRC exch def gsave {currentpoint} stopped {0 0} if translate ICS setcolorspace
 IMGMASK MASKOF /IMK exch def
 /IMTX [SRCWIDTH DESTWIDTH 1 max div 0 0 SRCHEIGHT DESTHEIGHT 1 max div 0 STARTLINE neg] def
 IMK null ne
 {IMK 2 get setcolor << /ImageType 1 /Width SRCWIDTH /Height BLOCKHEIGHT /BitsPerComponent 1
    /Decode [IMK 0 get IMK 1 get] /ImageMatrix IMTX /DataSource ISRC >> imagemask}
 {<< /ImageType 1 /Width SRCWIDTH /Height BLOCKHEIGHT /BitsPerComponent COLORDEPTH /Decode DECODE
    /ImageMatrix IMTX /DataSource ISRC >> image} ifelse
 grestore ISRC currentfile ne {ISRC flushfile} if} def
% Pattern rows come in blocks, each a string (binary: its length in bytes);
% the last block makes the pattern and leaves it for G or K.
/PROWB {SRCWIDTH COLORDEPTH mul NCOMP mul 7 add 8 idiv} def
% A transparent one-bit pattern paints only the bits that are not white:
% the mask's decode pair and the colour it paints, or null to paint all.
/TPWHITE {ICS type /arraytype eq
 {ICS 3 get exch NCOMPB dup 3 1 roll mul exch getinterval true exch {255 eq and} forall}
 {DECODE exch get 1 eq} ifelse} def
/NCOMPB {ICS 1 get /DeviceRGB eq {3} {1} ifelse} def
/TPINK {ICS type /arraytype eq {} {DECODE exch get} ifelse} def
/MASKOF {COLORDEPTH 1 eq and ICS /DeviceRGB ne and
 {1 TPWHITE {[0 1 0 TPINK]} {0 TPWHITE {[1 0 1 TPINK]} {null} ifelse} ifelse} {null} ifelse} def
/TPMASK {TRANSPARENTPATTERN 0 ne MASKOF} def
/PATMAKE {STARTLINE 0 eq {/PSTR PROWB SRCHEIGHT mul 1 max string def} if
 DECODER 0 eq {currentfile DATALENGTH 1 max string readstring pop} {TK} ifelse /PBLK exch def
 STARTLINE PROWB mul dup PSTR length lt
 {PSTR exch PBLK 0 PBLK length PSTR length 4 index sub min getinterval putinterval} {pop} ifelse
 STARTLINE BLOCKHEIGHT add SRCHEIGHT ge
 {<< /PatternType 1 /PaintType 1 /TilingType 1
    /BBox [0 0 DESTWIDTH 1 max DESTHEIGHT 1 max] /XStep DESTWIDTH 1 max /YStep DESTHEIGHT 1 max
    /W SRCWIDTH /HH SRCHEIGHT /BPC COLORDEPTH /CS ICS /DEC DECODE /PD PSTR /DW DESTWIDTH 1 max /DH DESTHEIGHT 1 max
    /TM TPMASK
    /PaintProc {begin CS setcolorspace
      TM null ne
      {TM 2 get setcolor << /ImageType 1 /Width W /Height HH /BitsPerComponent 1 /Decode [TM 0 get TM 1 get]
        /ImageMatrix [W DW div 0 0 HH DH div 0 0] /DataSource PD >> imagemask}
      {<< /ImageType 1 /Width W /Height HH /BitsPerComponent BPC /Decode DEC
        /ImageMatrix [W DW div 0 0 HH DH div 0 0] /DataSource PD >> image} ifelse end}
  >> matrix makepattern} if} def
% A transparent image paints its bits that are not white as a mask; the
% restore of AR ends it.
/IMGMASK false def
/AT {/IMGMASK true def} def
/AP {/IMGSAVE save def} def
/AR {IMGSAVE restore} def
/AM {} def
/AO {} def
/AQ {/DECODER exch def /COMPMODE exch def /BLOCKHEIGHT exch def /STARTLINE exch def /EXECDATA {IMGDRAW} def} def
/AN {/DECODER exch def /COMPMODE exch def /BLOCKHEIGHT exch def /STARTLINE exch def /EXECDATA {PATMAKE} def} def
/l {/DATALENGTH exch def EXECDATA} def
% Text: the string, pseudo-bold repeats at one-unit offsets.
/SHOWSET {/PB exch def currentpoint /TY exch def /TX exch def SETBRUSH} def
/SH {SHOWSET /STR exch def 0 1 PB {TX add TY moveto STR show} for} def
/XS {SHOWSET /ADV exch def /STR exch def 0 1 PB {TX add TY moveto STR ADV xshow} for} def
/YS {SHOWSET /ADV exch def /STR exch def 0 1 PB {TX add TY moveto STR ADV yshow} for} def
/XYS {SHOWSET /ADV exch def /STR exch def 0 1 PB {TX add TY moveto STR ADV xyshow} for} def
% Fonts: a string name ending in three digits is a resident font re-encoded
% through that slot of mappings; it is defined once under the whole name.
/REENC {/ENC exch def findfont dup length 1 add dict begin
 {1 index /FID ne {def} {pop pop} ifelse} forall /Encoding ENC def currentdict end} def
/DF {/DFN exch def /DFANG exch def /DFM exch def
 DFN type /stringtype eq
 {DFN length 3 ge {DFN DFN length 3 sub 3 getinterval cvi} {0} ifelse /DFI exch def
  DFN cvn FontDirectory 1 index known {findfont}
  {DFN length 3 ge {DFN 0 DFN length 3 sub getinterval} {DFN} ifelse cvn
   DFI 0 ge DFI 9 le and {mappings DFI get} {null} ifelse
   dup type /arraytype eq {dup length 256 eq} {false} ifelse
   {REENC definefont} {pop findfont definefont} ifelse} ifelse}
 {DFN findfont} ifelse
 DFANG matrix rotate DFM matrix concatmatrix makefont setfont} def
% Glyph download hooks of the downloaded-font code.
/FindGlyphIDAddress {pop pop pop} def
/InsertGlyphIntoFont {pop pop} def
/InsertGlyphIDIntoFont {pop pop pop pop} def
/AS {showpage} def
ATTR 0 0 put ATTR 8 2 put ATTR 9 0 put ATTR 10 0 put ATTR 11 0 put ATTR 12 0 put ATTR 5 null put ATTR 13 null put
end def
)PS";

// ld stores a name's present value, so GS keeps what gsave meant when this text was read, and
// later redefinitions of gsave do not reach it. bd binds, but bind replaces only names whose value
// is an operator: ed inside SJ is still looked up when SJ runs, so this dictionary must be on the
// dictionary stack by then. SF takes the size below the font name, as in 12 /Times-Roman SF; SSF
// takes a matrix there. SVM defines MSsave after the save is taken, so in local VM the restore in
// RVM also brings back the earlier MSsave, and nested pairs unwind in order.
constexpr std::string_view compatibilityProcSet = R"PS(94 dict dup begin
/bd {bind def} bind def
/ld {load def} bd
/ed {exch def} bd
/GS /gsave ld
/GR /grestore ld
/TR /translate ld
/SC /scale ld
/RO /rotate ld
/MT /moveto ld
/LI /lineto ld
/RM /rmoveto ld
/RL /rlineto ld
/CU /curveto ld
/CP /closepath ld
/NP /newpath ld
/ST /stroke ld
/FI /fill ld
/EF /eofill ld
/CL /clip ld
/EC /eoclip ld
/SG /setgray ld
/SRGB /setrgbcolor ld
/SLW /setlinewidth ld
/SLC /setlinecap ld
/SLJ /setlinejoin ld
/SD /setdash ld
/SHW /show ld
/ASH /ashow ld
/WSH /widthshow ld
/SF {findfont exch scalefont setfont} bd
/SSF {findfont exch makefont setfont} bd
/SVM {/MSsave save def} bd
/RVM {MSsave restore} bd
/SPG /showpage ld
/SJ {/MSjustc ed /MSjustn ed} bd
/MSjustc 0 def /MSjustn 0 def
/JSH {MSjustn 0 MSjustc 0 32 4 -1 roll awidthshow} bd
/PGS {/MSpagesave save def} bd
/PGE {MSpagesave restore} bd
end def
)PS";

// Works inside $error, so newerror, errorname and command are found there and the handler's own
// names are defined there too. Only a pending error other than timeout is printed, and newerror is
// cleared on both paths. The first showpage ejects the part-drawn page; initgraphics then brings
// back default coordinates, in which lines start 72 points in and step down from 720 by 12.
// concatstrings allocates the joined string: (ERROR: ) and undefined make 7 + 9 = 16 characters.
// load pushes the offending command without running it. QVstack prints the label alone when an
// array is missing, otherwise also the elements from last to first.
constexpr std::string_view errorHandlerText = R"PS(errordict begin
/handleerror {
 $error begin
 /concatstrings {exch dup length 2 index length add string
  dup dup 4 2 roll copy length 4 -1 roll putinterval} def
 newerror errorname /timeout ne and {
  /newerror false def
  showpage initgraphics
  /Times-Roman findfont 10 scalefont setfont
  /QVy 720 def
  /QVline {72 QVy moveto show /QVy QVy 12 sub def} def
  /QVstr 128 string def
  (ERROR: ) errorname QVstr cvs concatstrings QVline
  (OFFENDING COMMAND: ) /command load QVstr cvs concatstrings QVline
  (VM IN USE: ) vmstatus pop exch pop QVstr cvs concatstrings QVline
  /QVstack {exch QVline dup type /arraytype eq
   {dup length 1 sub -1 0 {1 index exch get (  ) exch QVstr cvs concatstrings QVline} for} if pop} def
  (OPERAND STACK:) $error /ostack 2 copy known {get} {pop pop null} ifelse QVstack
  (EXECUTION STACK:) $error /estack 2 copy known {get} {pop pop null} ifelse QVstack
  (DICTIONARY STACK:) $error /dstack 2 copy known {get} {pop pop null} ifelse QVstack
  showpage
 } {/newerror false def} ifelse
 end
} bind def
end
)PS";

// The position is the index that procSet accepts, 0 for the main procset and 1 for the
// compatibility one, so swapping the entries swaps what callers get. Both texts open with a dict
// and close with end def but do not contain their own key. The first string of an entry is
// therefore what ties a name to a dictionary in this code, and it has to agree with the key
// written ahead of the text. The texts are constexpr views of string literals, so they are ready
// before this array is initialised and last as long as the program.
const psres::Resource procSets[2] = {
    {"QV_Standard_Proc", "1.0", "0", mainProcSet},
    {"MS_Win35_Proc", "3", "1", compatibilityProcSet},
};

// Not an entry of procSets, whose texts need a key pushed ahead of them for their closing def.
// This text opens errordict, defines handleerror in it and closes it again, so it is complete by
// itself and leaves nothing on the operand stack; a key pushed before it would stay there unused.
const psres::Resource handler = {"QV_PS_ErrorHandler", "1.0", "0", errorHandlerText};

} // namespace

// Every index gets an answer: one that names no procset yields the main one instead of an error. A
// caller that walks the table has to stop by itself after index 1, since going on would give the
// main procset again. The reference is to a constant with static storage, so it may be kept for
// the run of the program and must not be freed.
const psres::Resource& psres::procSet(int index)
{
    // Chooses between two constant positions instead of using index as the subscript, so negative
    // or large values cannot read outside the array: 1 gives entry 1, while 0, -1 and 2 all give
    // entry 0. A third entry in procSets would stay out of reach until this choice is widened.
    return procSets[index == 1 ? 1 : 0];
}

// Takes no index because there is a single handler. The result has the same type as a procset, but
// its text is a program to run as it stands, not a value to bind to a name, so the two cannot be
// written out in the same way.
const psres::Resource& psres::errorHandler()
{
    // The object sits in the unnamed namespace, so code elsewhere reaches it through this
    // accessor, and repeated calls give the same constant object.
    return handler;
}

#!/usr/bin/python3
"""Writes engine/math/MathSymbolTable.cpp, the formula parser's table of LaTeX
symbol commands and the characters they stand for.

Source: unicode-math-table.tex of the unicode-math package (LaTeX Project Public
Licence), as Debian ships it in the package texlive-latex-recommended
(texmf-dist/tex/latex/unicode-math/unicode-math-table.tex). The script fetches
that package with `apt-get download` into a temporary directory, unpacks it
there with dpkg-deb and reads that one file: it gives the code point of every
name below that it defines. The names it does not define (the Greek letters,
which it spells with prefixes, and the older or package-specific spellings) are
filled by hand further down, each with the character the command denotes in
LaTeX math and that character's Unicode name.

The script stops when a row of TELLING disagrees, when a hand-filled name's
Unicode name is not its character's, or when the counts differ.

Usage: engine/math/make_math_symbol_table.py [unicode-math-table.tex]
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

TABLE_TEX = "usr/share/texlive/texmf-dist/tex/latex/unicode-math/unicode-math-table.tex"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "MathSymbolTable.cpp")

# The names whose code points unicode-math-table.tex gives.
FROM_TABLE = """
APLboxquestion APLboxupcaret APLnotbackslash APLnotslash Angstrom Barv Bbbk Bbbsum Bumpeq Cap Colon
Coloneq Cup DDownarrow DashV DashVDash Dashv Ddownarrow Doteq Downarrow Equiv Eulerconst Exclam Finv
Game Gt Hermaphrodite Im Join LLeftarrow Lbrbrak Ldsh Leftarrow Leftrightarrow Lleftarrow
Longleftarrow Longleftrightarrow Longmapsfrom Longmapsto Longrightarrow Lparengtr Lsh Lt Lvzigzag
Mapsfrom Mapsto Nearrow Not Nwarrow Otimes Prec PropertyLine QED Question RRightarrow Rbrbrak Rdsh
Re Rightarrow Rparenless Rrightarrow Rsh Rvzigzag Searrow Sqcap Sqcup Subset Succ Supset Swarrow
UUparrow Uparrow Updownarrow Uuparrow VDash Vbar Vdash Vee Vert Vvdash Vvert Wedge Yup Zbar
accurrent acidfree acute acwcirclearrow acwgapcirclearrow acwleftarcarrow acwopencirclearrow
acwoverarcarrow acwunderarcarrow adots aleph amalg angdnr angle angles angleubar annuity approx
approxeq approxeqq approxident arceq assert ast asteq asteraccent astrosun asymp awint bNot backcong
backdprime backprime backsim backsimeq backslash backtrprime bagmember bar barV barcap barcup
bardownharpoonleft bardownharpoonright barleftarrow barleftarrowrightarrowbar barleftharpoondown
barleftharpoonup barovernorthwestarrow barrightarrowdiamond barrightharpoondown barrightharpoonup
baruparrow barupharpoonleft barupharpoonright barvee barwedge bbrktbrk because benzenr beth between
bigblacktriangledown bigblacktriangleup bigbot bigcap bigcup bigcupdot biginterleave bigodot
bigoplus bigotimes bigslopedvee bigslopedwedge bigsqcap bigsqcup bigstar bigtalloblong bigtimes
bigtop bigtriangledown bigtriangleleft bigtriangleup biguplus bigvee bigwedge bigwhitestar
blackcircledownarrow blackcircledrightdot blackcircledtwodots blackcircleulquadwhite
blackdiamonddownarrow blackhourglass blackinwhitediamond blackinwhitesquare blacklefthalfcircle
blackpointerleft blackpointerright blackrighthalfcircle blacksmiley blacktriangle blacktriangledown
blacktriangleleft blacktriangleright blkhorzoval blkvertoval bot botsemicircle bowtie boxast boxbar
boxbox boxbslash boxcircle boxdiag boxdot boxminus boxonbox boxplus boxtimes breve bsimilarleftarrow
bsimilarrightarrow bsolhsub btimes bullseye bumpeq bumpeqq candra cap capbarcup capdot capovercup
capwedge caretinsert carriagereturn ccwundercurvearrow cdot cdotp check checkmark cirE cirbot circeq
circlebottomhalfblack circledast circledbullet circledcirc circleddash circledequal circledownarrow
circledparallel circledrightdot circledstar circledtwodots circledvert circledwhitebullet circlehbar
circlelefthalfblack circlellquad circlelrquad circleonleftarrow circleonrightarrow
circlerighthalfblack circletophalfblack circleulquad circleurquad circleurquadblack circlevertfill
cirfnint cirmid cirscir closedvarcap closedvarcup closedvarcupsmashprod closure clubsuit coloneq
commaminus complement concavediamond concavediamondtickleft concavediamondtickright cong congdot
conictaper conjquant coprod csub csube csup csupe cup cupbarcap cupdot cupleftarrow cupovercap
cupvee curlyeqprec curlyeqsucc curlyvee curlywedge curvearrowleft curvearrowleftplus curvearrowright
curvearrowrightminus cwcirclearrow cwgapcirclearrow cwopencirclearrow cwrightarcarrow
cwundercurvearrow dagger daleth danger dashV dashVdash dashcolon dashleftharpoondown
dashrightharpoondown dashv ddagger ddddot dddot ddot ddots ddotseq diameter diamondbotblack
diamondcdot diamondleftarrow diamondleftarrowbar diamondleftblack diamondrightblack diamondsuit
diamondtopblack dicei diceii diceiii diceiv dicev dicevi dingasterisk disin disjquant div
divideontimes dot doteq dotequiv dotminus dotplus dotsim dotsminusdots dottedcircle dottedsquare
dottimes doublebarvee doublebarwedge doubleplus downarrow downarrowbar downarrowbarred downdasharrow
downdownarrows downfishtail downharpoonleft downharpoonleftbar downharpoonright downharpoonrightbar
downharpoonsleftright downrightcurvedarrow downtriangleleftblack downtrianglerightblack downuparrows
downupharpoonsleftright downwhitearrow downzigzagarrow dprime draftingarrow droang dsol dsub dualmap
egsdot eighthnote elinters ell elsdot emptysetoarr emptysetoarrl emptysetobar emptysetocirc
enclosecircle enclosediamond enclosesquare enclosetriangle enleadertwodots eparsl eqcirc eqcolon
eqdef eqdot eqeq eqeqeq eqgtr eqless eqqgtr eqqless eqqplus eqqsim eqqslantgtr eqqslantless eqsim
eqslantgtr eqslantless equal equalleftarrow equalparallel equalrightarrow equiv equivDD equivVert
equivVvert eqvparsl errbarblackcircle errbarblackdiamond errbarblacksquare errbarcircle
errbardiamond errbarsquare exists fallingdotseq fbowtie fcmp fdiagovnearrow fdiagovrdiag female fint
fisheye flat fltns forall forks forksnot forkv fourvdots fracslash frown fullouterjoin geq geqq
geqqslant geqslant gescc gesdot gesdoto gesdotol gesles gg ggg gggnest gimel glE gla gleichstark glj
gnapprox gneq gneqq gnsim grave greater gsime gsiml gtcc gtcir gtlpar gtquest gtrapprox gtrarr
gtrdot gtreqless gtreqqless gtrless gtrsim hat hatapprox heartsuit hermitmatrix hexagon hexagonblack
hknearrow hknwarrow hookleftarrow hookrightarrow hourglass house hrectangle hrectangleblack hslash
hyphenbullet hzigzag iiiint iiint iinfin iint imageof imath in increment infty int intBar intbar
intcap intclockwise intcup intercal interleave intlarhk intprod intprodr intx inversebullet
inversewhitecircle invlazys invnot invwhitelowerhalfcircle invwhiteupperhalfcircle isinE isindot
isinobar isins isinvb jmath kernelcontraction lAngle lBrace lBrack lParen langle langledot laplac
lat late lbag lblkbrbrak lbrace lbracklltick lbrackubar lbrackultick lbrbrak lceil lcurvyangle
leftarrow leftarrowapprox leftarrowbackapprox leftarrowbsimilar leftarrowless leftarrowonoplus
leftarrowplus leftarrowshortrightarrow leftarrowsimilar leftarrowsubset leftarrowtail
leftarrowtriangle leftarrowx leftbkarrow leftcurvedarrow leftdasharrow leftdbkarrow leftdbltail
leftdotarrow leftdowncurvedarrow leftfishtail leftharpoonaccent leftharpoondown leftharpoondownbar
leftharpoonsupdown leftharpoonup leftharpoonupbar leftharpoonupdash leftleftarrows leftmoon
leftouterjoin leftrightarrow leftrightarrowcircle leftrightarrows leftrightarrowtriangle
leftrightharpoondowndown leftrightharpoondownup leftrightharpoons leftrightharpoonsdown
leftrightharpoonsup leftrightharpoonupdown leftrightharpoonupup leftrightsquigarrow leftsquigarrow
lefttail leftthreearrows leftthreetimes leftwavearrow leftwhitearrow leq leqq leqqslant leqslant
lescc lesdot lesdoto lesdotor lesges less lessapprox lessdot lesseqgtr lesseqqgtr lessgtr lesssim
lfbowtie lfloor lftimes lgE lgblkcircle lgblksquare lgroup lgwhtcircle lgwhtsquare linefeed ll
llangle llarc llblacktriangle llcorner lll lllnest llparenthesis lltriangle lmoustache lnapprox lneq
lneqq lnsim longdashv longdivision longleftarrow longleftrightarrow longleftsquigarrow longmapsfrom
longmapsto longrightarrow longrightsquigarrow looparrowleft looparrowright lowint lozengeminus
lparenless lrarc lrblacktriangle lrcorner lrtriangle lrtriangleeq lsime lsimg lsqhook ltcc ltcir
ltimes ltlarr ltquest ltrivb lvzigzag male maltese mapsdown mapsfrom mapsto mapsup mathdollar
mathparagraph mathsection mathsterling mathvisiblespace mdblkcircle mdblkdiamond mdblklozenge
mdblksquare mdlgblkcircle mdlgblkdiamond mdlgblklozenge mdlgblksquare mdlgwhtcircle mdlgwhtdiamond
mdlgwhtlozenge mdlgwhtsquare mdsmblkcircle mdsmblksquare mdsmwhtcircle mdsmwhtsquare mdwhtcircle
mdwhtdiamond mdwhtlozenge mdwhtsquare measangledltosw measangledrtose measangleldtosw
measanglelutonw measanglerdtose measanglerutone measangleultonw measangleurtone measeq measuredangle
measuredangleleft measuredrightangle medblackstar medwhitestar mho mid midbarvee midbarwedge midcir
minusdot minusfdots minusrdots mlcp models modtwosum mp multimap multimapinv nHdownarrow nHuparrow
nLeftarrow nLeftrightarrow nRightarrow nVDash nVdash nVleftarrow nVleftarrowtail nVleftrightarrow
nVrightarrow nVrightarrowtail nVtwoheadleftarrow nVtwoheadleftarrowtail nVtwoheadrightarrow
nVtwoheadrightarrowtail nabla napprox nasymp natural ncong ne nearrow neg neovnwarrow neovsearrow
nequiv neswarrow neuter nexists ngeq ngtr ngtrless ngtrsim nhVvert nhpar ni niobar nis nisd
nleftarrow nleftrightarrow nleq nless nlessgtr nlesssim nmid nni notin nparallel npolint nprec
npreccurlyeq nrightarrow nsim nsime nsqsubseteq nsqsupseteq nsubset nsubseteq nsucc nsucccurlyeq
nsupset nsupseteq ntrianglelefteq ntrianglerighteq nvDash nvLeftarrow nvLeftrightarrow nvRightarrow
nvartriangleleft nvartriangleright nvdash nvinfty nvleftarrow nvleftarrowtail nvleftrightarrow
nvrightarrow nvrightarrowtail nvtwoheadleftarrow nvtwoheadleftarrowtail nvtwoheadrightarrow
nvtwoheadrightarrowtail nwarrow nwovnearrow nwsearrow obar obot obrbrak obslash ocommatopright odiv
odot odotslashdot ogreaterthan oiiint oiint oint ointctrclockwise olcross olessthan ominus operp
oplus opluslhrim oplusrhrim origof oslash otimes otimeshat otimeslhrim otimesrhrim oturnedcomma
overbrace overbracket overleftarrow overleftharpoon overleftrightarrow overparen overrightarrow
overrightharpoon ovhook parallel parallelogram parallelogramblack parsim partial
partialmeetcontraction pentagon pentagonblack perp perps pitchfork plusdot pluseqq plushat plussim
plussubtwo plustrif pm pointint postalmark prec precapprox preccurlyeq preceq preceqq precnapprox
precneq precneqq precnsim precsim prime prod profline profsurf propto prurel pullback pushout qprime
quarternote questeq rAngle rBrace rBrack rParen rangle rangledot rangledownzigzagarrow rbag
rblkbrbrak rbrace rbracklrtick rbrackubar rbrackurtick rbrbrak rceil rcurvyangle rdiagovfdiag
rdiagovsearrow revangle revangleubar revemptyset revnmid rfbowtie rfloor rftimes rgroup rightangle
rightanglemdot rightanglesqr rightarrow rightarrowapprox rightarrowbackapprox rightarrowbar
rightarrowbsimilar rightarrowdiamond rightarrowgtr rightarrowonoplus rightarrowplus
rightarrowshortleftarrow rightarrowsimilar rightarrowsupset rightarrowtail rightarrowtriangle
rightarrowx rightbkarrow rightcurvedarrow rightdasharrow rightdbltail rightdotarrow
rightdowncurvedarrow rightfishtail rightharpoonaccent rightharpoondown rightharpoondownbar
rightharpoonsupdown rightharpoonup rightharpoonupbar rightharpoonupdash rightimply rightleftarrows
rightleftharpoons rightleftharpoonsdown rightleftharpoonsup rightmoon rightouterjoin rightpentagon
rightpentagonblack rightrightarrows rightsquigarrow righttail rightthreearrows rightthreetimes
rightwavearrow rightwhitearrow ringplus risingdotseq rmoustache rparengtr rppolint rrangle
rrparenthesis rsolbar rsqhook rsub rtimes rtriltri ruledelayed rvzigzag sansLmirrored sansLturned
scpolint scurel searrow seovnearrow setminus sharp shortdowntack shortlefttack
shortrightarrowleftarrow shortuptack shuffle sim simeq simgE simgtr similarleftarrow
similarrightarrow simlE simless simminussim simneqq simplus simrdots sinewave smallblacktriangleleft
smallblacktriangleright smallin smallni smallsetminus smalltriangleleft smalltriangleright
smashtimes smblkcircle smblkdiamond smblklozenge smblksquare smeparsl smile smt smte smwhitestar
smwhtcircle smwhtdiamond smwhtlozenge smwhtsquare spadesuit sphericalangle sphericalangleup sqcap
sqcup sqint sqlozenge sqrt sqsubset sqsubseteq sqsubsetneq sqsupset sqsupseteq sqsupsetneq
squarebotblack squarecrossfill squarehfill squarehvfill squareleftblack squarellblack squarellquad
squarelrblack squarelrquad squareneswfill squarenwsefill squarerightblack squaretopblack
squareulblack squareulquad squareurblack squareurquad squarevfill squoval sslash star stareq strns
subedot submult subrarr subset subsetapprox subsetcirc subsetdot subseteq subseteqq subsetneq
subsetneqq subsetplus subsim subsub subsup succ succapprox succcurlyeq succeq succeqq succnapprox
succneq succneqq succnsim succsim sum sumint sun supdsub supedot suphsol suphsub suplarr supmult
supset supsetapprox supsetcirc supsetdot supseteq supseteqq supsetneq supsetneqq supsetplus supsim
supsub supsup swarrow talloblong therefore thermod threedangle threedotcolon tieinfty tilde times
timesbar tminus toea tona top topbot topcir topfork topsemicircle tosa towa tplus trapezium
trianglecdot triangledown triangleleftblack trianglelefteq triangleminus triangleodot triangleplus
triangleq trianglerightblack trianglerighteq triangles triangleserifs triangletimes triangleubar
tripleplus trprime trslash turnangle turnediota turnednot twocaps twocups twoheaddownarrow
twoheadleftarrow twoheadleftarrowtail twoheadleftdbkarrow twoheadmapsfrom twoheadmapsto
twoheadrightarrow twoheadrightarrowtail twoheaduparrow twoheaduparrowcircle twonotes typecolon
ubrbrak ularc ulblacktriangle ulcorner ultriangle uminus underbrace underbracket underleftarrow
underleftrightarrow underparen underrightarrow upand uparrow uparrowbarred uparrowoncircle
upbackepsilon updasharrow updownarrow updownarrowbar updownarrows updownharpoonleftleft
updownharpoonleftright updownharpoonrightleft updownharpoonrightright updownharpoonsleftright
upfishtail upharpoonleft upharpoonleftbar upharpoonright upharpoonrightbar upharpoonsleftright upin
upint uplus uprightcurvearrow upuparrows upwhitearrow urarc urblacktriangle urcorner urtriangle vBar
vBarv vDash vDdash varVdash varbarwedge varcarriagereturn varclubsuit vardiamondsuit
vardoublebarwedge varheartsuit varhexagon varhexagonblack varhexagonlrbonds varisinobar varisins
varlrtriangle varniobar varnis varnothing varointclockwise varspadesuit varstar vartriangle
vartriangleleft vartriangleright varveebar vbrtri vdash vdots vec vectimes vee veebar veedot
veedoublebar veeeq veemidvert veeodot veeonvee veeonwedge vert vertoverlay viewdata vlongdash
vrectangle vrectangleblack vysmblkcircle vysmblksquare vysmwhtcircle vysmwhtsquare vzigzag wedge
wedgebar wedgedot wedgedoublebar wedgemidvert wedgeodot wedgeonwedge wedgeq whitearrowupfrombar
whiteinwhitetriangle whitepointerleft whitepointerright whitesquaretickleft whitesquaretickright
whthorzoval whtvertoval wideangledown wideangleup widebridgeabove widecheck widehat widetilde wp wr
xbsol xsol zcmp zpipe zproject
""".split()

# The names it does not define, with the character LaTeX math gives them.
BY_HAND = [
    ("Box", 0x25A1),                     # WHITE SQUARE
    ("Delta", 0x0394),                   # GREEK CAPITAL LETTER DELTA
    ("Diamond", 0x25C7),                 # WHITE DIAMOND
    ("Gamma", 0x0393),                   # GREEK CAPITAL LETTER GAMMA
    ("Lambda", 0x039B),                  # GREEK CAPITAL LETTER LAMDA
    ("Omega", 0x03A9),                   # GREEK CAPITAL LETTER OMEGA
    ("Phi", 0x03A6),                     # GREEK CAPITAL LETTER PHI
    ("Pi", 0x03A0),                      # GREEK CAPITAL LETTER PI
    ("Psi", 0x03A8),                     # GREEK CAPITAL LETTER PSI
    ("Sigma", 0x03A3),                   # GREEK CAPITAL LETTER SIGMA
    ("Theta", 0x0398),                   # GREEK CAPITAL LETTER THETA
    ("Upsilon", 0x03A5),                 # GREEK CAPITAL LETTER UPSILON
    ("Xi", 0x039E),                      # GREEK CAPITAL LETTER XI
    ("alpha", 0x03B1),                   # GREEK SMALL LETTER ALPHA
    ("backepsilon", 0x220D),             # SMALL CONTAINS AS MEMBER
    ("beta", 0x03B2),                    # GREEK SMALL LETTER BETA
    ("blacklozenge", 0x29EB),            # BLACK LOZENGE
    ("blacksquare", 0x25A0),             # BLACK SQUARE
    ("bullet", 0x2219),                  # BULLET OPERATOR
    ("cdots", 0x22EF),                   # MIDLINE HORIZONTAL ELLIPSIS
    ("centerdot", 0x00B7),               # MIDDLE DOT
    ("chi", 0x03C7),                     # GREEK SMALL LETTER CHI
    ("circ", 0x2218),                    # RING OPERATOR
    ("circlearrowleft", 0x21BA),         # ANTICLOCKWISE OPEN CIRCLE ARROW
    ("circlearrowright", 0x21BB),        # CLOCKWISE OPEN CIRCLE ARROW
    ("circledR", 0x00AE),                # REGISTERED SIGN
    ("circledS", 0x24C8),                # CIRCLED LATIN CAPITAL LETTER S
    ("colon", 0x003A),                   # COLON
    ("dashleftarrow", 0x21E0),           # LEFTWARDS DASHED ARROW
    ("dashrightarrow", 0x21E2),          # RIGHTWARDS DASHED ARROW
    ("dbkarow", 0x290F),                 # RIGHTWARDS TRIPLE DASH ARROW
    ("delta", 0x03B4),                   # GREEK SMALL LETTER DELTA
    ("diagdown", 0x27CD),                # MATHEMATICAL FALLING DIAGONAL
    ("diagup", 0x27CB),                  # MATHEMATICAL RISING DIAGONAL
    ("diamond", 0x22C4),                 # DIAMOND OPERATOR
    ("digamma", 0x03DD),                 # GREEK SMALL LETTER DIGAMMA
    ("doteqdot", 0x2251),                # GEOMETRICALLY EQUAL TO
    ("dots", 0x2026),                    # HORIZONTAL ELLIPSIS
    ("doublecap", 0x22D2),               # DOUBLE INTERSECTION
    ("doublecup", 0x22D3),               # DOUBLE UNION
    ("drbkarow", 0x2910),                # RIGHTWARDS TWO-HEADED TRIPLE DASH ARROW
    ("emptyset", 0x2205),                # EMPTY SET
    ("epsilon", 0x03F5),                 # GREEK LUNATE EPSILON SYMBOL
    ("eta", 0x03B7),                     # GREEK SMALL LETTER ETA
    ("eth", 0x00F0),                     # LATIN SMALL LETTER ETH
    ("gamma", 0x03B3),                   # GREEK SMALL LETTER GAMMA
    ("ge", 0x2265),                      # GREATER-THAN OR EQUAL TO
    ("gets", 0x2190),                    # LEFTWARDS ARROW
    ("gggtr", 0x22D9),                   # VERY MUCH GREATER-THAN
    ("gvertneqq", 0x2269),               # GREATER-THAN BUT NOT EQUAL TO
    ("hbar", 0x210F),                    # PLANCK CONSTANT OVER TWO PI
    ("hksearow", 0x2925),                # SOUTH EAST ARROW WITH HOOK
    ("hkswarow", 0x2926),                # SOUTH WEST ARROW WITH HOOK
    ("iota", 0x03B9),                    # GREEK SMALL LETTER IOTA
    ("kappa", 0x03BA),                   # GREEK SMALL LETTER KAPPA
    ("lambda", 0x03BB),                  # GREEK SMALL LETTER LAMDA
    ("land", 0x2227),                    # LOGICAL AND
    ("ldotp", 0x002E),                   # FULL STOP
    ("ldots", 0x2026),                   # HORIZONTAL ELLIPSIS
    ("le", 0x2264),                      # LESS-THAN OR EQUAL TO
    ("leadsto", 0x21DD),                 # RIGHTWARDS SQUIGGLE ARROW
    ("leftarrowaccent", 0x20D6),         # COMBINING LEFT ARROW ABOVE
    ("leftrightarrowaccent", 0x20E1),    # COMBINING LEFT RIGHT ARROW ABOVE
    ("lhd", 0x22B2),                     # NORMAL SUBGROUP OF
    ("llless", 0x22D8),                  # VERY MUCH LESS-THAN
    ("lnot", 0x00AC),                    # NOT SIGN
    ("lor", 0x2228),                     # LOGICAL OR
    ("lozenge", 0x25CA),                 # LOZENGE
    ("lvertneqq", 0x2268),               # LESS-THAN BUT NOT EQUAL TO
    ("mathellipsis", 0x2026),            # HORIZONTAL ELLIPSIS
    ("mathring", 0x030A),                # COMBINING RING ABOVE
    ("mu", 0x03BC),                      # GREEK SMALL LETTER MU
    ("neq", 0x2260),                     # NOT EQUAL TO
    ("nshortmid", 0x2224),               # DOES NOT DIVIDE
    ("nshortparallel", 0x2226),          # NOT PARALLEL TO
    ("nu", 0x03BD),                      # GREEK SMALL LETTER NU
    ("omega", 0x03C9),                   # GREEK SMALL LETTER OMEGA
    ("owns", 0x220B),                    # CONTAINS AS MEMBER
    ("phi", 0x03D5),                     # GREEK PHI SYMBOL
    ("pi", 0x03C0),                      # GREEK SMALL LETTER PI
    ("psi", 0x03C8),                     # GREEK SMALL LETTER PSI
    ("restriction", 0x21BE),             # UPWARDS HARPOON WITH BARB RIGHTWARDS
    ("rhd", 0x22B3),                     # CONTAINS AS NORMAL SUBGROUP
    ("rho", 0x03C1),                     # GREEK SMALL LETTER RHO
    ("rightarrowaccent", 0x20D7),        # COMBINING RIGHT ARROW ABOVE
    ("shortmid", 0x2223),                # DIVIDES
    ("shortparallel", 0x2225),           # PARALLEL TO
    ("sigma", 0x03C3),                   # GREEK SMALL LETTER SIGMA
    ("smallawint", 0x2A11),              # ANTICLOCKWISE INTEGRATION
    ("smallcirfnint", 0x2A10),           # CIRCULATION FUNCTION
    ("smallfint", 0x2A0F),               # INTEGRAL AVERAGE WITH SLASH
    ("smallfrown", 0x2322),              # FROWN
    ("smalliiiint", 0x2A0C),             # QUADRUPLE INTEGRAL OPERATOR
    ("smalliiint", 0x222D),              # TRIPLE INTEGRAL
    ("smalliint", 0x222C),               # DOUBLE INTEGRAL
    ("smallint", 0x222B),                # INTEGRAL
    ("smallintBar", 0x2A0E),             # INTEGRAL WITH DOUBLE STROKE
    ("smallintbar", 0x2A0D),             # FINITE PART INTEGRAL
    ("smallintcap", 0x2A19),             # INTEGRAL WITH INTERSECTION
    ("smallintclockwise", 0x2231),       # CLOCKWISE INTEGRAL
    ("smallintcup", 0x2A1A),             # INTEGRAL WITH UNION
    ("smallintlarhk", 0x2A17),           # INTEGRAL WITH LEFTWARDS ARROW WITH HOOK
    ("smallintx", 0x2A18),               # INTEGRAL WITH TIMES SIGN
    ("smalllowint", 0x2A1C),             # INTEGRAL WITH UNDERBAR
    ("smallnpolint", 0x2A13),            # LINE INTEGRATION WITH SEMICIRCULAR PATH AROUND POLE
    ("smalloiiint", 0x2230),             # VOLUME INTEGRAL
    ("smalloiint", 0x222F),              # SURFACE INTEGRAL
    ("smalloint", 0x222E),               # CONTOUR INTEGRAL
    ("smallointctrclockwise", 0x2233),   # ANTICLOCKWISE CONTOUR INTEGRAL
    ("smallpointint", 0x2A15),           # INTEGRAL AROUND A POINT OPERATOR
    ("smallrppolint", 0x2A12),           # LINE INTEGRATION WITH RECTANGULAR PATH AROUND POLE
    ("smallscpolint", 0x2A14),           # LINE INTEGRATION NOT INCLUDING THE POLE
    ("smallsmile", 0x2323),              # SMILE
    ("smallsqint", 0x2A16),              # QUATERNION INTEGRAL OPERATOR
    ("smallsumint", 0x2A0B),             # SUMMATION WITH INTEGRAL
    ("smallupint", 0x2A1B),              # INTEGRAL WITH OVERBAR
    ("smallvarointclockwise", 0x2232),   # CLOCKWISE CONTOUR INTEGRAL
    ("square", 0x25A1),                  # WHITE SQUARE
    ("tau", 0x03C4),                     # GREEK SMALL LETTER TAU
    ("theta", 0x03B8),                   # GREEK SMALL LETTER THETA
    ("thickapprox", 0x2248),             # ALMOST EQUAL TO
    ("thicksim", 0x223C),                # TILDE OPERATOR
    ("to", 0x2192),                      # RIGHTWARDS ARROW
    ("triangle", 0x25B3),                # WHITE UP-POINTING TRIANGLE
    ("underleftharpoon", 0x20ED),        # COMBINING LEFTWARDS HARPOON WITH BARB DOWNWARDS
    ("underrightharpoon", 0x20EC),       # COMBINING RIGHTWARDS HARPOON WITH BARB DOWNWARDS
    ("unlhd", 0x22B4),                   # NORMAL SUBGROUP OF OR EQUAL TO
    ("unrhd", 0x22B5),                   # CONTAINS AS NORMAL SUBGROUP OR EQUAL TO
    ("upsilon", 0x03C5),                 # GREEK SMALL LETTER UPSILON
    ("varepsilon", 0x03B5),              # GREEK SMALL LETTER EPSILON
    ("varkappa", 0x03F0),                # GREEK KAPPA SYMBOL
    ("varphi", 0x03C6),                  # GREEK SMALL LETTER PHI
    ("varpi", 0x03D6),                   # GREEK PI SYMBOL
    ("varpropto", 0x221D),               # PROPORTIONAL TO
    ("varrho", 0x03F1),                  # GREEK RHO SYMBOL
    ("varsigma", 0x03C2),                # GREEK SMALL LETTER FINAL SIGMA
    ("varsubsetneq", 0x228A),            # SUBSET OF WITH NOT EQUAL TO
    ("varsubsetneqq", 0x2ACB),           # SUBSET OF ABOVE NOT EQUAL TO
    ("varsupsetneq", 0x228B),            # SUPERSET OF WITH NOT EQUAL TO
    ("varsupsetneqq", 0x2ACC),           # SUPERSET OF ABOVE NOT EQUAL TO
    ("vartheta", 0x03D1),                # GREEK THETA SYMBOL
    ("xi", 0x03BE),                      # GREEK SMALL LETTER XI
    ("zeta", 0x03B6),                    # GREEK SMALL LETTER ZETA
]

# Rows every version of the table must give as they stand here.
TELLING = {
    "prime": 0x2032, "alpha": 0x03B1, "pi": 0x03C0, "Delta": 0x0394, "infty": 0x221E, "partial": 0x2202,
    "nabla": 0x2207, "to": 0x2192, "rightarrow": 0x2192, "times": 0x00D7, "cdot": 0x22C5, "pm": 0x00B1,
    "le": 0x2264, "leq": 0x2264, "ne": 0x2260, "in": 0x2208, "subset": 0x2282, "cup": 0x222A, "cap": 0x2229,
    "emptyset": 0x2205, "varnothing": 0x2205, "setminus": 0x29F5, "hbar": 0x210F, "ldots": 0x2026,
    "cdots": 0x22EF, "mid": 0x2223, "parallel": 0x2225, "Vert": 0x2016, "vert": 0x007C, "backslash": 0x005C,
    "lbrace": 0x007B, "langle": 0x27E8, "rangle": 0x27E9, "lfloor": 0x230A, "rfloor": 0x230B, "lceil": 0x2308,
    "rceil": 0x2309, "ulcorner": 0x231C, "urcorner": 0x231D, "llcorner": 0x231E, "lrcorner": 0x231F,
    "sum": 0x2211, "prod": 0x220F, "int": 0x222B, "oint": 0x222E, "bigcup": 0x22C3, "bigcap": 0x22C2,
    "imath": 0x1D6A4, "jmath": 0x1D6A5, "Bbbk": 0x1D55C,
}
ASCII_NAMES = {"colon", "less", "greater", "equal", "mathdollar", "lbrace", "rbrace", "ldotp", "vert", "backslash"}


def fetch_table_tex(work):
    subprocess.run(["apt-get", "download", "texlive-latex-recommended"], cwd=work, check=True)
    package = glob.glob(os.path.join(work, "texlive-latex-recommended_*.deb"))[0]
    subprocess.run(["dpkg-deb", "-x", package, os.path.join(work, "root")], check=True)
    return os.path.join(work, "root", TABLE_TEX), os.path.basename(package)


def read_table(path):
    text = open(path, encoding="utf-8").read()
    rows = re.findall(r'\\UnicodeMathSymbol\{"([0-9A-Fa-f]+)\}\{\\([A-Za-z]+)\s*\}', text)
    defined = {}
    for code, name in rows:
        defined.setdefault(name, int(code, 16))
    return defined


def hand_rows():
    # The comment after each row is checked against the character's Unicode name.
    source = open(os.path.abspath(__file__), encoding="utf-8").read()
    block = source[source.index("BY_HAND = [") : source.index("]\n", source.index("BY_HAND = ["))]
    for name, code, comment in re.findall(r'\("(\w+)", 0x([0-9A-F]+)\),\s*# (.+)', block):
        assert unicodedata.name(chr(int(code, 16))) == comment, (name, comment)
        yield name, int(code, 16)


def main():
    with tempfile.TemporaryDirectory() as work:
        if len(sys.argv) > 1:
            path, origin = sys.argv[1], os.path.basename(sys.argv[1])
        else:
            path, origin = fetch_table_tex(work)
        defined = read_table(path)

    symbols = {}
    for name in FROM_TABLE:
        assert name in defined, "%s is not in %s" % (name, origin)
        symbols[name] = defined[name]
    by_hand = dict(hand_rows())
    assert len(by_hand) == len(BY_HAND)
    for name, code in by_hand.items():
        assert name not in defined and name not in symbols, "%s is defined by the table" % name
        symbols[name] = code

    for name, code in TELLING.items():
        assert symbols.get(name) == code, "%s: U+%04X, not U+%04X" % (name, symbols.get(name, 0), code)
    names = sorted(symbols)
    assert len(names) == 1418, len(names)
    assert all(re.fullmatch(r"[A-Za-z]{2,25}", name) for name in names)
    ascii_names = {name for name in names if symbols[name] < 0x80}
    alphanumeric = [name for name in names if 0x1D400 <= symbols[name] <= 0x1D7FF]
    bmp = [name for name in names if 0x80 <= symbols[name] <= 0xFFFF]
    assert ascii_names == ASCII_NAMES, sorted(ascii_names ^ ASCII_NAMES)
    assert sorted(alphanumeric) == ["Bbbk", "imath", "jmath"], alphanumeric
    assert len(bmp) == 1405, len(bmp)

    rows = "\n".join('    {"%s", 0x%04X},' % (name, symbols[name]) for name in names)
    with open(OUTPUT, "w") as out:
        out.write("""// Generated by engine/math/make_math_symbol_table.py; do not edit.
// Code points: unicode-math-table.tex of the unicode-math package (from %s),
// distributed under the LaTeX Project Public Licence (LPPL), version 1.3c or later,
// for %d names; the other %d by hand in the script.
#include "engine/math/MathSymbols.h"

#include "engine/math/NameTable.h"

namespace veltrix::latex {

constexpr MathSymbol kMathSymbols[] = {
%s
};
static_assert(names_are_sorted(kMathSymbols));

}  // namespace veltrix::latex
""" % (origin, len(FROM_TABLE), len(BY_HAND), rows))
    print("%d symbols: %d from the table, %d by hand" % (len(names), len(FROM_TABLE), len(BY_HAND)))


if __name__ == "__main__":
    main()

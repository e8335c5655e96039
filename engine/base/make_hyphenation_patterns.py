#!/usr/bin/python3
"""Writes engine/base/HyphenationPatterns.cpp, the engine's built-in US-English
hyphenation table.

Source: hyphen.tex, the Plain TeX hyphenation patterns and exceptions by
Frank M. Liang and Donald E. Knuth, as Debian ships it in the package
texlive-base (texmf-dist/tex/generic/hyphen/hyphen.tex). The script fetches that
package with `apt-get download` into a temporary directory, unpacks it there,
reads that one file, and appends the engine's own further patterns below, in their order:
where a further pattern has the letters of an earlier one it replaces it when
the tries are built, so the order matters.

Usage: engine/base/make_hyphenation_patterns.py [hyphen.tex]
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

HYPHEN_TEX = "usr/share/texlive/texmf-dist/tex/generic/hyphen/hyphen.tex"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "HyphenationPatterns.cpp")

FURTHER_PATTERNS = """
.con5gr .de5riva .dri5v4 .eth1y6l1 .eu4ler .ev2 .ever5si5b .ga4s1om1 .ge4ome .ge5ot1 .he3mo1
.he3p6a .he3roe .in5u2t .kil2n3i .ko6r1te1 .le6ices .me4ga1l .met4ala .mim5i2c1 .mi1s4ers
.ne6o3f .noe1th .non1e2m .poly1s .post1am .pre1am .rav5en1o .semi5 .sem4ic .semid6 .semip4
.semir4 .sem6is4 .semiv4 .sph6in1 .spin1o .ta5pes1tr .te3legr .to6pog .to2q .un3at5t .un5err5
.vi2c3ar .we2b1l .re1e4c a5bolic a2cabl af6fish am1en3ta5b anal6ys ano5a2c ans5gr ans3v anti1d
an3ti1n2 anti1re a4pe5able ar3che5t ar2range as5ymptot ath3er1o1s at6tes. augh4tl au5li5f
av3iou back2er. ba6r1onie ba1thy bbi4t be2vie bi5d2if bil2lab bio5m bi1orb bio1rh b1i3tive
blan2d1 blin2d1 blon2d2 bor1no5 bo2t1u1l brus4q bus6i2er bus6i2es buss4ing but2ed. but4ted
cad5em cat1a1s2 4chs. chs3hu chie5vo cig3a3r cin2q cle4ar co6ph1o3n cous2ti cri3tie croc1o1d
cro5e2co c2tro3me6c 1cu2r1ance 2d3alone data1b dd5a5b d2d5ib de4als. de5clar1 de2c5lina
de3fin3iti de2mos des3ic de2tic dic1aid dif5fra 3di1methy di2ren di2rer 2d1lead 2d1li2e
3do5word dren1a5l drif2t1a d1ri3pleg5 drom3e5d d3tab du2al. du1op1o1l ea4n3ies e3chas edg1l
ed1uling eli2t1is e1loa en1dix eo3grap 1e6p3i3neph1 e2r3i4an. e3spac6i eth1y6l1ene 5eu2clid1
feb1rua fermi1o 3fich fit5ted. fla1g6el flow2er. 3fluor gen2cy. ge3o1d ght1we g1lead get2ic.
4g1lish 5glo5bin 1g2nac gnet1ism gno5mo g2n1or. g2noresp 2g1o4n3i1za graph5er. griev1 g1utan
hair1s ha2p3ar1r hatch1 hex2a3 hite3sid h3i5pel1a4 hnau3z ho6r1ic. h2t1eou hypo1tha id4ios
ifac1et ign4it ignit1er i4jk im3ped3a infra1s2 i5nitely. irre6v3oc i1tesima ith5i2l itin5er5ar
janu3a japan1e2s je1re1m 1ke6ling 1ki5netic 1kovian k3sha la4c3i5e lai6n3ess lar5ce1n l3chai
l3chil6d1 lead6er. lea4s1a 1lec3ta6b le3g6en2dre 1le1noid lith1o5g ll1fl l2l3ish l5mo3nell
lo1bot1o1 lo2ges. load4ed. load6er. l3tea lth5i2ly lue1p 1lunk3er 1lum5bia. 3lyg1a1mi ly5styr
ma1la1p m2an. man3u1sc mar1gin1 medi2c med3i3cin medio6c1 me3gran3 m2en. 3mi3da5b 3milita
mil2l1ag mil5li5li mi6n3is. mi1n2ut1er mi1n2ut1est m3ma1b 5maph1ro1 5moc1ra1t mo5e2las mol1e5c
mon4ey1l mono3ch mo4no1en moro6n5is mono1s6 moth4et2 m1ou3sin m5shack2 mu2dro mul2ti5u
n3ar4chs. n3ch2es1t ne3back 2ne1ski n1dieck nd3thr nfi6n3ites 4n5i4an. nge5nes ng1ho ng1spr
nk3rup n5less 5noc3eros nom1a6l nom5e1no n1o1mist non1eq non1i4so 5nop1oly. no1vemb ns5ceiv
ns4moo ntre1p obli2g1 o3chas odel3li odit1ic oerst2 oke1st o3les3ter oli3gop1o1 o1lo3n4om
o3mecha6 onom1ic o3norma o3no2t1o3n o2t1ho op1ism. or4tho3ni4t orth1ri or5tively o4s3pher osi4u
ou2 o5rie o3va3le over3sub ov4ert o3vis oxi5do pa6pilli par5ageo par3ath pe5ter1n phe5nomen
phi6l1o5s pi2n3ion pi4ped. pla1g2iar plast5er. plasti5ci po6ly5st1yr pon5ti5f pos1s2e po6st1a1m
poul2t1ry pou5ste pro1fo1r pu5tit1i q6u1esta quist5er. r1ac1u1l ran6k1i1n ra3pher rd5ling re1pr
re2vil res1tit r5grap ri3b1o1f ridg5er rinde6 rmi3tol ro6g1ene rt5ibl sa1cker seis6mo1g
se5mesti se1mi1nar seyo2 sh5ake2s sh1ot sh5owr si5tatim s1itic ski5dis sk3ing. s3ti5tute
spa6n3d4 s2pill5e ssi1s4tible sti5tute s2t1an3e4 s3tee1s5 s3t2ig st4l st5ro3sc1 su6g1st sun5g
su3ra1a su4t1eur sur2 syc4 t6ed3ag1 t3ro3ver. tho1lo1gy thre1n2 ti1de5s ti3tion tra3vers
trop1e3ll tru5i1s ts1t3r tsch5er t1tab tu1ran tu1rist tur1n6i5er tz1la u1la2t um1u1la un6cut
un1der1tr under1w un1ho2n un1i2sol u4n1ot5el u4n1re5ca 4up1p up1stag ur2er. 4ure2s ust1ic u1su
ut2ing. va2n1 vel1o5pe vir1al vo1la2 wash2er. whi4g wot2h. xi5ca6n y1c2l ya1hoo. ys4t5ers
zee3mo zel1wa2 zeu1s2 zoo3m baths2 ba1st 2b1ible. bio5r1hy bi1sext bra1chy bru4s1q cat1e1nate
ch5ast2h c2lag1r1a cle4ar2 con5dy3ne co5no3s2 dach4 dia5gr den1su dern1is di1ene1d dil1u1tion
di1ox2id dis1so1lu 2d1w du1la5t e6ga1sus el2f1 e1ne1mio e1neph eo4nia ep1i1loe es3pla e3ve2n5m
fi4ch5ing ga1stro gn5ic. grass1h ha1lo1p he2m1ol1 ho1lo5g hy3pe3r1ro ibr2 iso1ch 4jec5tu lek2
li2o1l lipo1s l1tro1 mi4c5rom mo1noe ne1o1lo n1gui oc1ra5t o1le1st ol1i5go on5ga1s or5ra ost5ra
pan3tr pe5ri3sp pro1le2 ra1ma1d ro1e1mi sc4hi s5trom su5per2c tel5e5vi ti2ch5o tu5be2r uin2q
un1i2pi verb1o wil2der5 wo4man1 zo1o5g ttrib1ut1 turn3ar t1wh ty2p5al ua3drati uad1ratu u5do3ny
uea1m u2r1al. uri4al. us2er. v1ativ v1oir5du1 va6guer vaude3v 1verely. v1er1eig ves1tite
vi1vip3a3r voice1p waste3w6a2 wave1g4 w3c week1n wide5sp wo4k1en wrap3aro writ6er. x1q xquis3
y5che3d ym5e5try y1stro yes5ter1y z3ian. z3o1phr z2z3w
""".split()


def fetch_hyphen_tex(work):
    subprocess.run(["apt-get", "download", "texlive-base"], cwd=work, check=True)
    package = glob.glob(os.path.join(work, "texlive-base_*.deb"))[0]
    subprocess.run(["dpkg-deb", "-x", package, os.path.join(work, "root")], check=True)
    return os.path.join(work, "root", HYPHEN_TEX), os.path.basename(package)


def braced_block(text, command):
    start = text.index("\\" + command + "{") + len(command) + 2
    end = text.index("}", start)
    block = text[start:end]
    return [word for line in block.splitlines() for word in line.split("%")[0].split()]


def letters(pattern):
    return re.sub(r"\d", "", pattern)


def main():
    with tempfile.TemporaryDirectory() as work:
        if len(sys.argv) > 1:
            path, origin = sys.argv[1], os.path.basename(sys.argv[1])
        else:
            path, origin = fetch_hyphen_tex(work)
        text = open(path, encoding="ascii").read()
    patterns = braced_block(text, "patterns")
    exceptions = braced_block(text, "hyphenation")
    assert len(patterns) == 4447, len(patterns)
    assert len(exceptions) == 14, len(exceptions)
    for pattern in patterns + FURTHER_PATTERNS:
        assert re.fullmatch(r"[a-z.0-9]+", pattern) and len(letters(pattern)) <= 9, pattern

    known = {letters(p): p for p in patterns}
    replaced = [(known[letters(p)], p) for p in FURTHER_PATTERNS if letters(p) in known]

    def rows(items):
        return "\n".join('    "%s",' % item for item in items)

    with open(OUTPUT, "w") as out:
        out.write("""// Generated by engine/base/make_hyphenation_patterns.py; do not edit.
// Patterns 0 to %d and the exceptions: hyphen.tex of the Plain TeX hyphenation
// tables (from %s); then the engine's %d further patterns.
// %d further patterns replace a TeX pattern of the same letters: %s.
#include "engine/base/HyphenationPatterns.h"

namespace veltrix::unicode {

const char* const kHyphenationPatterns[] = {
%s
};
const size_t kHyphenationPatternCount = sizeof kHyphenationPatterns / sizeof kHyphenationPatterns[0];

const char* const kHyphenationExceptions[] = {
%s
};
const size_t kHyphenationExceptionCount = sizeof kHyphenationExceptions / sizeof kHyphenationExceptions[0];

}  // namespace veltrix::unicode
""" % (len(patterns) - 1, origin, len(FURTHER_PATTERNS), len(replaced),
       ", ".join("%s by %s" % pair for pair in replaced), rows(patterns + FURTHER_PATTERNS), rows(exceptions)))
    print("%d patterns, %d exceptions, %d replacements" % (len(patterns) + len(FURTHER_PATTERNS), len(exceptions), len(replaced)))


if __name__ == "__main__":
    main()

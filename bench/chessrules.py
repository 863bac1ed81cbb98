# SPDX-License-Identifier: GPL-3.0-or-later
"""The rules of chess, as much as a referee needs: positions from FEN, the
legal moves in coordinate notation ("e2e4", "e7e8q"), playing them, and the
end of a game (mate, stalemate, repetition, fifty moves, bare material).
Written for bench/match.py; plain and slow, but a game's worth of moves takes
milliseconds."""

FILES = "abcdefgh"
KNIGHT_STEPS = ((1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2))
KING_STEPS = ((1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1))
BISHOP_LINES = ((1, 1), (1, -1), (-1, 1), (-1, -1))
ROOK_LINES = ((1, 0), (-1, 0), (0, 1), (0, -1))


def square_name(file, rank):
    return FILES[file] + str(rank + 1)


def parse_square(text):
    return FILES.index(text[0]), int(text[1]) - 1


class Position:
    """board[rank][file] holds a FEN letter or "."; rank 0 is White's first."""

    def __init__(self, fen):
        fields = fen.split()
        rows = fields[0].split("/")
        if len(rows) != 8:
            raise ValueError("bad FEN: " + fen)
        self.board = []
        for row in reversed(rows):
            line = []
            for c in row:
                line.extend("." * int(c) if c.isdigit() else c)
            if len(line) != 8:
                raise ValueError("bad FEN: " + fen)
            self.board.append(line)
        self.white = fields[1] == "w"
        self.castling = "" if fields[2] == "-" else fields[2]
        self.ep = None if fields[3] == "-" else parse_square(fields[3])
        self.halfmoves = int(fields[4]) if len(fields) > 4 else 0
        self.fullmoves = int(fields[5]) if len(fields) > 5 else 1

    def copy(self):
        other = Position.__new__(Position)
        other.board = [row[:] for row in self.board]
        other.white, other.castling, other.ep = self.white, self.castling, self.ep
        other.halfmoves, other.fullmoves = self.halfmoves, self.fullmoves
        return other

    def key(self):
        """What makes two positions the same for the repetition rule (the
        en-passant square counts only when a capture there is possible)."""
        ep = self.ep if self.ep is not None and any(m[2:4] == square_name(*self.ep) and self.piece_at(m[:2]).upper() == "P"
                                                     for m in self.legal_moves()) else None
        return ("".join("".join(r) for r in self.board), self.white, self.castling, ep)

    def fen(self):
        rows = []
        for rank in range(7, -1, -1):
            text, empty = "", 0
            for c in self.board[rank]:
                if c == ".":
                    empty += 1
                    continue
                if empty:
                    text += str(empty)
                    empty = 0
                text += c
            rows.append(text + (str(empty) if empty else ""))
        ep = square_name(*self.ep) if self.ep else "-"
        return f"{'/'.join(rows)} {'w' if self.white else 'b'} {self.castling or '-'} {ep} {self.halfmoves} {self.fullmoves}"

    def piece_at(self, name):
        file, rank = parse_square(name)
        return self.board[rank][file]

    def own(self, c, white):
        return c != "." and c.isupper() == white

    def attacked(self, file, rank, by_white):
        """Whether a piece of the side attacks the square."""
        b = self.board
        pawn_rank = rank - 1 if by_white else rank + 1
        pawn = "P" if by_white else "p"
        for df in (-1, 1):
            if 0 <= file + df < 8 and 0 <= pawn_rank < 8 and b[pawn_rank][file + df] == pawn:
                return True
        for steps, letter in ((KNIGHT_STEPS, "N"), (KING_STEPS, "K")):
            want = letter if by_white else letter.lower()
            for df, dr in steps:
                f, r = file + df, rank + dr
                if 0 <= f < 8 and 0 <= r < 8 and b[r][f] == want:
                    return True
        for lines, letters in ((BISHOP_LINES, "BQ"), (ROOK_LINES, "RQ")):
            want = letters if by_white else letters.lower()
            for df, dr in lines:
                f, r = file + df, rank + dr
                while 0 <= f < 8 and 0 <= r < 8:
                    if b[r][f] != ".":
                        if b[r][f] in want:
                            return True
                        break
                    f, r = f + df, r + dr
        return False

    def king_square(self, white):
        king = "K" if white else "k"
        for rank in range(8):
            for file in range(8):
                if self.board[rank][file] == king:
                    return file, rank
        raise ValueError("no king")

    def in_check(self):
        return self.attacked(*self.king_square(self.white), not self.white)

    def pseudo_moves(self):
        b, white = self.board, self.white
        moves = []
        for rank in range(8):
            for file in range(8):
                c = b[rank][file]
                if not self.own(c, white):
                    continue
                kind = c.upper()
                origin = square_name(file, rank)
                if kind == "P":
                    step = 1 if white else -1
                    last = 7 if white else 0
                    r = rank + step

                    def add(f, r):
                        target = origin + square_name(f, r)
                        if r == last:
                            moves.extend(target + p for p in "qrbn")
                        else:
                            moves.append(target)

                    if 0 <= r < 8 and b[r][file] == ".":
                        add(file, r)
                        start = 1 if white else 6
                        if rank == start and b[r + step][file] == ".":
                            moves.append(origin + square_name(file, r + step))
                    for df in (-1, 1):
                        f = file + df
                        if 0 <= f < 8 and 0 <= r < 8:
                            if (b[r][f] != "." and not self.own(b[r][f], white)) or self.ep == (f, r):
                                add(f, r)
                elif kind in "NK":
                    for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                        f, r = file + df, rank + dr
                        if 0 <= f < 8 and 0 <= r < 8 and not self.own(b[r][f], white):
                            moves.append(origin + square_name(f, r))
                else:
                    lines = BISHOP_LINES if kind == "B" else ROOK_LINES if kind == "R" else BISHOP_LINES + ROOK_LINES
                    for df, dr in lines:
                        f, r = file + df, rank + dr
                        while 0 <= f < 8 and 0 <= r < 8:
                            if self.own(b[r][f], white):
                                break
                            moves.append(origin + square_name(f, r))
                            if b[r][f] != ".":
                                break
                            f, r = f + df, r + dr
        # Castling: rights, empty squares between, and no attacked square on the king's way.
        home = 0 if white else 7
        king = "K" if white else "k"
        if b[home][4] == king and not self.in_check():
            for right, rook_file, between, path in (("K", 7, (5, 6), (5, 6)), ("Q", 0, (1, 2, 3), (3, 2))):
                right = right if white else right.lower()
                rook = "R" if white else "r"
                if right in self.castling and b[home][rook_file] == rook and all(b[home][f] == "." for f in between) \
                        and not any(self.attacked(f, home, not white) for f in path):
                    moves.append(square_name(4, home) + square_name(path[-1], home))
        return moves

    def play(self, move):
        """The position after a move (assumed pseudo-legal)."""
        p = self.copy()
        b = p.board
        (f0, r0), (f1, r1) = parse_square(move[:2]), parse_square(move[2:4])
        piece, target = b[r0][f0], b[r1][f1]
        kind = piece.upper()
        p.halfmoves = 0 if kind == "P" or target != "." else p.halfmoves + 1
        if kind == "P" and (f1, r1) == self.ep and target == ".":
            b[r0][f1] = "."
        b[r1][f1] = piece
        b[r0][f0] = "."
        if len(move) == 5:
            b[r1][f1] = move[4].upper() if self.white else move[4]
        if kind == "K" and abs(f1 - f0) == 2:
            rook_from, rook_to = (7, 5) if f1 == 6 else (0, 3)
            b[r1][rook_to] = b[r1][rook_from]
            b[r1][rook_from] = "."
        p.ep = (f0, (r0 + r1) // 2) if kind == "P" and abs(r1 - r0) == 2 else None
        lost = ""
        for square, rights in (("e1", "KQ"), ("h1", "K"), ("a1", "Q"), ("e8", "kq"), ("h8", "k"), ("a8", "q")):
            if square in (move[:2], move[2:4]):
                lost += rights
        p.castling = "".join(c for c in p.castling if c not in lost)
        if not self.white:
            p.fullmoves += 1
        p.white = not self.white
        return p

    def legal_moves(self):
        result = []
        for move in self.pseudo_moves():
            after = self.play(move)
            if not after.attacked(*after.king_square(self.white), after.white):
                result.append(move)
        return result

    def bare_material(self):
        """Neither side can mate: kings alone, or one knight or bishop beside them."""
        pieces = [c for row in self.board for c in row if c not in ".Kk"]
        return len(pieces) == 0 or (len(pieces) == 1 and pieces[0] in "NBnb")


def san_to_move(position, text):
    """A move in standard algebraic notation ("Nf3", "exd5", "O-O", "e8=Q+")
    as the legal move it names; None when it names none or several."""
    text = text.rstrip("+#!?")
    legal = position.legal_moves()
    home = "1" if position.white else "8"
    if text in ("O-O", "0-0", "O-O-O", "0-0-0"):
        move = "e" + home + ("g" if len(text) == 3 else "c") + home
        king = position.piece_at("e" + home).upper() == "K"
        return move if king and move in legal else None
    promotion = ""
    if "=" in text:
        text, promotion = text.split("=", 1)
        promotion = promotion[:1].lower()
    elif len(text) >= 3 and text[-1] in "QRBN" and text[-2].isdigit():
        text, promotion = text[:-1], text[-1].lower()
    kind = text[0] if text[:1] in ("N", "B", "R", "Q", "K") else "P"
    body = (text[1:] if kind != "P" else text).replace("x", "")
    if len(body) < 2:
        return None
    target, hint = body[-2:], body[:-2]
    found = [m for m in legal
             if m[2:4] == target and position.piece_at(m[:2]).upper() == kind and m[4:] == promotion
             and all(c in m[:2] for c in hint)]
    return found[0] if len(found) == 1 else None


def normalise_move(position, text):
    """A move as an engine writes it, coordinate ("e2e4", "e7e8q") or standard
    algebraic ("Nf3", "O-O"), as the legal move list's coordinate form; None
    if it names no legal move."""
    text = text.strip()
    legal = position.legal_moves()
    if text.lower() in legal:
        return text.lower()
    return san_to_move(position, text)
